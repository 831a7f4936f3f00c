/*
 * Checks the typed query helpers against a small table in a temporary database: reading rows as
 * tuples, reading them through a caller's function, and reading a single flag. Values go in as
 * bound parameters and results come back as a Result, where an empty set of rows is a success but
 * a mismatch in type, parameter count or SQL is an error starting with "база: ". Each test opens
 * its own QueryDb, so they share no state.
 */
#include "store/query.hpp"

#include <gtest/gtest.h>

#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::exec_sql;

// The directory is declared before the connection because members are built in order and destroyed
// in reverse: it exists when the file is opened and goes away only after the connection is closed.
struct QueryDb {
    testing::TempDir dir;
    store::Connection db = testing::open_plain(dir / "q.db");

    QueryDb() {
        exec_sql(db,
                 "CREATE TABLE t(i INTEGER, s TEXT, r REAL, f INTEGER, o TEXT, n INTEGER);"
                 "INSERT INTO t VALUES (1, 'один', 0.5, 1, NULL, 7), (-2, '', 1.25, 0, 'x', NULL),"
                 " (3, 'три', 2.0, 1, 'y', 9);");
    }
};

TEST(QueryHelpers, ReadsRowsOfMixedTypesInQueryOrder) {
    QueryDb t;
    // The bound 3 excludes the third row, and descending order puts 1 before -2. Integers 1 and 0
    // read as bool, and NULL reads as an empty optional.
    auto rows = store::query_rows<std::int64_t, std::string, double, bool, std::optional<std::string>,
                                  std::optional<std::int64_t>>(t.db, "SELECT * FROM t WHERE i < ? ORDER BY i DESC",
                                                               std::int64_t{3});
    ASSERT_TRUE(rows.ok()) << rows.error();
    using Row = std::tuple<std::int64_t, std::string, double, bool, std::optional<std::string>,
                           std::optional<std::int64_t>>;
    const std::vector<Row> expected{{1, "один", 0.5, true, std::nullopt, 7}, {-2, "", 1.25, false, "x", std::nullopt}};
    EXPECT_EQ(*rows, expected);
}

TEST(QueryHelpers, CustomRowReaderAndNoRows) {
    QueryDb t;
    struct Named {
        std::string name;
        std::int64_t twice;
    };
    // KRV_TRY passes a failed column read on as the reader's own error. Column indexes start at 0
    // and follow the SELECT list, not the table.
    auto read = [](const store::Statement& row) -> Result<Named> {
        KRV_TRY(std::string name, row.get<std::string>(0));
        KRV_TRY(std::int64_t i, row.get<std::int64_t>(1));
        return Named{std::move(name), i * 2};
    };
    auto rows = store::query_all(t.db, "SELECT s, i FROM t ORDER BY i", read);
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 3u);
    // Ascending order starts at i = -2, so doubling gives -4.
    EXPECT_EQ((*rows)[0].twice, -4);
    EXPECT_EQ((*rows)[2].name, "три");

    auto none = store::query_all(t.db, "SELECT s, i FROM t WHERE i > ?", read, std::int64_t{100});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST(QueryHelpers, TypeItCannotReadIsADatabaseFailure) {
    QueryDb t;
    // Text where an integer is expected, and NULL where a value is required.
    for (const char* sql : {"SELECT s FROM t", "SELECT o FROM t ORDER BY i DESC"}) {
        auto rows = store::query_rows<std::int64_t>(t.db, sql);
        ASSERT_FALSE(rows.ok()) << sql;
        EXPECT_TRUE(rows.error().starts_with("база: ")) << rows.error();
    }
    // A failure in a later row fails the whole call.
    auto late = store::query_rows<std::string>(t.db, "SELECT o FROM t ORDER BY i DESC");
    // Descending i yields 'y', NULL, 'x': the first read succeeds and the second fails, and the
    // row already read is not returned.
    EXPECT_TRUE(late.error().starts_with("база: ")) << "the NULL in the last row";
}

TEST(QueryHelpers, WrongNumberOfParametersOrBadSqlIsADatabaseFailure) {
    QueryDb t;
    // SQLite itself would treat the unbound second parameter as NULL and run the query, so the
    // mismatch has to be caught explicitly.
    auto too_few = store::query_rows<std::int64_t>(t.db, "SELECT i FROM t WHERE i = ? OR s = ?", std::int64_t{1});
    EXPECT_TRUE(too_few.error().starts_with("база: ")) << too_few.error();
    auto too_many = store::query_rows<std::int64_t>(t.db, "SELECT i FROM t", std::int64_t{1});
    EXPECT_TRUE(too_many.error().starts_with("база: ")) << too_many.error();
    auto bad = store::query_rows<std::int64_t>(t.db, "SELECT nope FROM t");
    EXPECT_TRUE(bad.error().starts_with("база: ")) << bad.error();
}

TEST(QueryHelpers, FlagReaderNeedsARow) {
    QueryDb t;
    EXPECT_TRUE(*store::query_flag(t.db, "SELECT EXISTS(SELECT 1 FROM t WHERE s = ?)", "три"));
    EXPECT_FALSE(*store::query_flag(t.db, "SELECT EXISTS(SELECT 1 FROM t WHERE s = ?)", "два"));
    EXPECT_FALSE(*store::query_flag(t.db, "SELECT f FROM t WHERE i = ?", std::int64_t{-2}));
    // EXISTS always produces a row, but a plain SELECT may not; no row is an error here, not
    // false.
    auto none = store::query_flag(t.db, "SELECT f FROM t WHERE i = ?", std::int64_t{42});
    EXPECT_TRUE(none.error().starts_with("база: ")) << none.error();
}

}  // namespace
}  // namespace korvelin
