/*
 * Checks how a database is created, upgraded step by step and refused, and that the main reads go
 * through indexes. Most tests build a file at a chosen schema version, change it through a plain
 * connection that runs no migration, then open it through the schema code and look at the result
 * with SQL. The stored user_version decides what an opening does: too new is refused, older is
 * upgraded by a writing open only, and a reading open leaves the file as it is. Byte comparisons
 * of the file prove that nothing was written.
 */
#include "store/schema.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/paths.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::exec_sql;
using testing::make_db_at_version;
using testing::open_plain;
using testing::query_int;
using testing::query_text;
using testing::user_version;

// The texts of one column of every row of `sql`.
template <class... Args>
std::vector<std::string> column_texts(store::Connection& db, const std::string& sql, int column, const Args&... args) {
    // A failed prepare is recorded as a test failure and gives an empty list, so the statement is
    // not touched. The arguments are bound in the order given, and with none the placeholders stay
    // NULL, which is enough for a query plan.
    auto stmt = db.prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    std::vector<std::string> texts;
    if (!stmt.ok()) return texts;
    EXPECT_TRUE(stmt->bind_all(args...).ok());
    for (;;) {
        auto row = stmt->step();
        if (!row.ok() || !*row) break;
        texts.push_back(*stmt->get<std::string>(column));
    }
    return texts;
}

std::vector<std::string> column_names(store::Connection& db, const std::string& table) {
    return column_texts(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", 0, table);
}

// The path lies in a data folder that does not exist yet, so the writing open has to create the
// folder, the file, the tables and the seed rows in one go.
TEST(StoreSchema, FreshDataFolderGetsCurrentSchemaWithSeededCategoriesAndOwner) {
    testing::TempDir dir;
    fs::path path = store::data_folder(dir.path()).database;
    ASSERT_EQ(path, dir.path() / "data" / "korvelin.db");

    auto db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(*store::schema::version(*db), store::schema::kSchemaVersion);
    // The total is the 30 categories of the initial set plus 5 of the supplement, which take
    // positions 30 to 34. Of the 32 rules below, 16 come with the initial set.
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM category"), 35);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM category_rule"), 32);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM party"), 1);
    EXPECT_EQ(query_text(*db, "SELECT label FROM party WHERE owner = 1"), "Личный");
    // SQLite keeps this setting per connection, not in the file, so every opening has to switch it
    // on again.
    EXPECT_EQ(query_int(*db, "PRAGMA foreign_keys"), 1);
    // Seeded positions: the initial set 0..29, the supplement after it.
    EXPECT_EQ(query_int(*db, "SELECT position FROM category WHERE code = 'salary'"), 0);
    EXPECT_EQ(query_int(*db, "SELECT position FROM category WHERE name = 'Инвестиции'"), 29);
    EXPECT_EQ(query_int(*db, "SELECT position FROM category WHERE name = 'ЖКХ'"), 30);
    EXPECT_EQ(query_int(*db, "SELECT position FROM category WHERE name = 'Развлечения'"), 34);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM category WHERE code IS NOT NULL"), 13);

    // Columns in the order they were added.
    EXPECT_EQ(column_names(*db, "account"),
              (std::vector<std::string>{"folder", "bank", "name", "kind", "archived", "position", "bank_name"}));
    EXPECT_EQ(column_names(*db, "party"), (std::vector<std::string>{"id", "label", "owner", "incoming", "category",
                                                                    "distribute", "pay_days", "untracked", "bank"}));

    // Opening again changes nothing.
    db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM category"), 35);
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM party"), 1);
}

// SQLite's default open creates a missing file, so the reading open has to avoid that. The data
// folder must not appear either, and the message names the command that does create the database.
TEST(StoreSchema, ReadingOpenOfMissingFileCreatesNothing) {
    testing::TempDir dir;
    fs::path path = dir / "data" / "korvelin.db";
    auto db = store::schema::open(path);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error(), "база не создана: krv import statement/");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(dir / "data"));
}

// Version 18 is one past the newest known, 17. A stored -1 is read as an unsigned 64-bit number,
// 2^64 - 1 = 18446744073709551615, so a negative version counts as newer and is refused instead of
// being upgraded from the start.
TEST(StoreSchema, NewerDatabaseIsRefusedByBothOpensAndLeftByteIdentical) {
    struct Case {
        std::int64_t stored;
        std::string shown;
    };
    for (const Case& c : {Case{18, "18"}, Case{-1, "18446744073709551615"}}) {
        SCOPED_TRACE(c.stored);
        testing::TempDir dir;
        fs::path path = dir / "korvelin.db";
        make_db_at_version(path, c.stored);
        std::string before = testing::file_bytes(path);
        std::string expected = "база обновлена более новой версией Корвелина (схема " + c.shown +
                               ", эта версия знает до 17) — закройте это окно и откройте новую";

        auto reading = store::schema::open(path);
        ASSERT_FALSE(reading.ok());
        EXPECT_EQ(reading.error(), expected);
        auto writing = store::schema::open_rw(path, files::real_writer(), testing::write_key());
        ASSERT_FALSE(writing.ok());
        EXPECT_EQ(writing.error(), expected);

        // Compared after both attempts, so neither the reading nor the writing open may touch the
        // file before it has checked the version.
        EXPECT_EQ(testing::file_bytes(path), before);
        EXPECT_EQ(user_version(path), c.stored);
    }
}

// A file with a version but no tables looks almost like a new one. The version check must come
// before the base tables are created, otherwise they would be written into a database that is then
// refused.
TEST(StoreSchema, NewerEmptyDatabaseGetsNoBaseTables) {
    testing::TempDir dir;
    fs::path path = dir / "korvelin.db";
    {
        auto db = open_plain(path);
        exec_sql(db, "PRAGMA user_version = 18");
    }
    std::string before = testing::file_bytes(path);
    EXPECT_FALSE(store::schema::open_rw(path, files::real_writer(), testing::write_key()).ok());
    EXPECT_EQ(testing::file_bytes(path), before);
}

TEST(StoreSchema, OlderDatabaseOpensForReadingUnchangedAndForWritingRunsOnlyTheRest) {
    testing::TempDir dir;
    fs::path path = dir / "korvelin.db";
    make_db_at_version(path, 13);
    {
        auto db = store::schema::open(path);
        ASSERT_TRUE(db.ok()) << db.error();
        EXPECT_EQ(*store::schema::version(*db), 13u);
        // The failure comes from the connection being read-only: the statement itself is valid and
        // the table does not exist.
        EXPECT_FALSE(db->exec("CREATE TABLE t(x)").ok());  // read-only
    }
    // Read once the reading connection is gone and before the writing open, so the old version
    // seen here belongs to the reading open alone.
    EXPECT_EQ(user_version(path), 13);
    auto db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(*store::schema::version(*db), store::schema::kSchemaVersion);
    // SQLite refuses to add a column that already exists, so a column-adding step run a second
    // time would have made the open above fail.
    EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM pragma_table_info('party') WHERE name = 'untracked'"), 1);
}

// Each case builds a database at `version`, spoils it, and expects the writing open to
// stop at `failing_step` with the database left at the version before it; `repair`
// then lets the next open resume there.
TEST(StoreMigration, FailedStepRollsBackKeepsEarlierStepsAndIsRetried) {
    // The spoil statement runs before the first open and the repair after two failed ones. The
    // failing step also gives the expected version: a failure at step 8 must leave 7 in the file,
    // whichever version the database started from.
    struct Case {
        std::string name;
        std::int64_t version;
        std::string spoil;
        std::int64_t failing_step;
        std::string message_start;
        std::string repair;
    };
    // The version-5 case shows that steps are committed one by one: 6 and 7 stay although 8 fails.
    // In the step 7 case the category has lost its code and has another kind, so the step does not
    // adopt it, tries to insert its own and meets the unique name. Changing the kind back to
    // spending lets the retry adopt the row.
    const std::vector<Case> cases = {
        {.name = "step 8 meets an existing invest_account", .version = 7, .spoil = "CREATE TABLE invest_account(x)",
         .failing_step = 8, .message_start = "миграция базы 8: ", .repair = "DROP TABLE invest_account"},
        {.name = "step 8 on a version-5 database keeps steps 6 and 7", .version = 5,
         .spoil = "CREATE TABLE invest_account(x)", .failing_step = 8, .message_start = "миграция базы 8: ",
         .repair = "DROP TABLE invest_account"},
        {.name = "step 7 meets 'Переводы людям' of kind income", .version = 6,
         .spoil = "UPDATE category SET code = NULL, kind = 'income' WHERE code = 'people'", .failing_step = 7,
         .message_start = "миграция базы 7: нарушено ограничение — UNIQUE constraint failed: category.name",
         .repair = "UPDATE category SET kind = 'spending' WHERE name = 'Переводы людям'"},
        {.name = "step 14 meets an existing column", .version = 13, .spoil = "ALTER TABLE party ADD COLUMN bank TEXT",
         .failing_step = 14, .message_start = "миграция базы 14: ", .repair = "ALTER TABLE party DROP COLUMN bank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        fs::path path = dir / "korvelin.db";
        make_db_at_version(path, c.version);
        {
            auto db = open_plain(path);
            exec_sql(db, c.spoil);
        }
        auto failed = store::schema::open_rw(path, files::real_writer(), testing::write_key());
        ASSERT_FALSE(failed.ok());
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. Where the expected text ends at the step number, the rest of the message is
        // left open.
        EXPECT_EQ(failed.error().rfind(c.message_start, 0), 0u) << failed.error();
        EXPECT_EQ(user_version(path), c.failing_step - 1);

        // Untouched, the next open fails at the same step again.
        auto again = store::schema::open_rw(path, files::real_writer(), testing::write_key());
        ASSERT_FALSE(again.ok());
        // The same error twice means that the first attempt left nothing behind. A table or column
        // kept from a half-done step would make the retry stop at a different statement.
        EXPECT_EQ(again.error(), failed.error());

        {
            // The repair goes through the plain connection because the schema's own writing open
            // would run the migration again before it could be applied.
            auto db = open_plain(path);
            exec_sql(db, c.repair);
        }
        auto resumed = store::schema::open_rw(path, files::real_writer(), testing::write_key());
        ASSERT_TRUE(resumed.ok()) << resumed.error();
        EXPECT_EQ(*store::schema::version(*resumed), store::schema::kSchemaVersion);
    }
}

// The extra SQL runs at version 6, just before step 7. The row keeps its position 8 and gets its
// code back, and the total stays 35, so the step matched it by name and did not insert a second
// one.
TEST(StoreMigration, StepSevenAdoptsSameNamedSpendingCategory) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(dir / "korvelin.db", 6, "UPDATE category SET code = NULL WHERE code = 'people'");
    EXPECT_EQ(query_text(db, "SELECT name || '/' || position FROM category WHERE code = 'people'"),
              "Переводы людям/8");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category"), 35);
}

// With the row deleted at version 6, the last position in use is 34, so the new row gets 35. The
// gap left by the old row is not filled.
TEST(StoreMigration, StepSevenInsertsMissingSystemCategoryAfterTheLastPosition) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(dir / "korvelin.db", 6, "DELETE FROM category WHERE code = 'own'");
    EXPECT_EQ(query_text(db, "SELECT name || '/' || kind || '/' || position FROM category WHERE code = 'own'"),
              "Свой перевод/outside/35");
}

// Step 11 is milder than step 7 when a name is taken by a category of another kind: it neither
// fails nor adds a row, and the code 'coupons' stays unassigned. The dividends row has lost only
// its code, so it gets that back.
TEST(StoreMigration, StepElevenLeavesSameNamedCategoryOfAnotherKindAlone) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(dir / "korvelin.db", 10,
                                    "UPDATE category SET code = NULL, kind = 'spending' WHERE code = 'coupons';"
                                    "UPDATE category SET code = NULL WHERE code = 'dividends';");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category WHERE code = 'coupons'"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category WHERE name = 'Купоны'"), 1);
    EXPECT_EQ(query_text(db, "SELECT name FROM category WHERE code = 'dividends'"), "Дивиденды");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category"), 35);
}

// The rows are written in the form of version 2 and read after all later steps. The salary mark
// leaves the incoming column and becomes a category with payout days 5 and 20, while the refund
// mark stays where it was. The 'default' card is dropped and the real tail '1234' is kept.
TEST(StoreMigration, EarlierDataMovesForwardThroughTheSteps) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(dir / "korvelin.db", 2,
                                    "INSERT INTO party(label, owner, incoming) VALUES ('Работодатель', 0, 'salary');"
                                    "INSERT INTO party(label, owner, incoming) VALUES ('Магазин', 0, 'refund');"
                                    "INSERT INTO card(tail, holder) VALUES ('default', 'Я'), ('1234', 'Жена');");
    // Step 3 moves the salary party to the category, step 6 makes it an income source.
    EXPECT_EQ(query_text(db,
                         "SELECT c.code || '/' || p.distribute || '/' || p.pay_days || '/' || "
                         "COALESCE(p.incoming, '-') FROM party p JOIN category c ON c.id = p.category "
                         "WHERE p.label = 'Работодатель'"),
              "salary/1/5,20/-");
    EXPECT_EQ(query_text(db, "SELECT incoming FROM party WHERE label = 'Магазин'"), "refund");
    EXPECT_EQ(query_text(db, "SELECT group_concat(tail) FROM card"), "1234");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM party WHERE owner = 1"), 1);
}

// The accounts must survive: only the operations are cleared.
TEST(StoreMigration, StepTwelveEmptiesBrokerOperations) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(
        dir / "korvelin.db", 11,
        "INSERT INTO invest_account(id, name, kind) VALUES ('a1', 'Брокерский', 'брокерский');"
        "INSERT INTO invest_operation(id, account, time, day, kind, state, payment, currency) "
        "VALUES ('o1', 'a1', '2024-01-01T10:00:00Z', '2024-01-01', 'BUY', 'EXECUTED', '-100', 'RUB');");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account"), 1);
}

// The supplement finds a rule's category by name. After the rename there is no 'Такси' to attach
// the taxi rule to, so that one rule is left out, 31 instead of 32, and the user's renamed
// category is not doubled.
TEST(StoreMigration, SupplementSkipsRenamedCategoryWithoutRecreatingIt) {
    testing::TempDir dir;
    auto db = testing::upgrade_from(dir / "korvelin.db", 3,
                                    "UPDATE category SET name = 'Такси и каршеринг' WHERE name = 'Такси'");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category WHERE name = 'Такси'"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category_rule"), 31);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category_rule WHERE pattern = 're:YANDEX\\.TAXI'"), 0);
}

// The plain open keeps the database at version 3, so the counts show this step's own work:
// positions 0 to 29 and 16 rules. The schema's writing open would add the supplement first.
TEST(StoreMigration, StepThreeSeedsTheInitialSetOnly) {
    testing::TempDir dir;
    fs::path path = dir / "korvelin.db";
    make_db_at_version(path, 3);
    auto db = open_plain(path);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category"), 30);
    EXPECT_EQ(query_text(db, "SELECT MIN(position) || '..' || MAX(position) FROM category"), "0..29");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category_rule"), 16);
}

// The text must consist of statements that do nothing when their objects exist. Even a write that
// changed no table would be caught, since SQLite counts write transactions in the file header.
TEST(StoreSchema, BaseTablesRunTwiceChangeNothing) {
    testing::TempDir dir;
    fs::path path = dir / "korvelin.db";
    make_db_at_version(path, store::schema::kSchemaVersion);
    std::string before = testing::file_bytes(path);
    {
        auto db = open_plain(path);
        exec_sql(db, store::schema::base_text());
        exec_sql(db, store::schema::base_text());
    }
    EXPECT_EQ(testing::file_bytes(path), before);
}

// Column 3 of EXPLAIN QUERY PLAN is the readable description; the ones before it are numbers. The
// query is planned but not run, so an empty table is enough.
std::vector<std::string> query_plan(store::Connection& db, const std::string& sql) {
    return column_texts(db, "EXPLAIN QUERY PLAN " + sql, 3);
}

// A database of this version made before the named indexes, at its next writing open;
// checked to have them all again.
store::Connection reopened_without(const fs::path& path, const std::vector<std::string>& indexes) {
    {
        store::Connection db = testing::must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
        // The name is joined into the text because SQL cannot bind an identifier. The block then
        // closes the connection, so the next open starts from a file without the indexes.
        for (const std::string& index : indexes) testing::must(db.exec("DROP INDEX " + index));
    }
    // The stored version is already current, so no numbered step is due. The indexes can only
    // return if the writing open creates missing ones regardless of the version.
    store::Connection db = testing::must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
    EXPECT_EQ(*store::schema::version(db), store::schema::kSchemaVersion);
    for (const std::string& index : indexes)
        EXPECT_EQ(column_texts(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?", 0, index),
                  std::vector<std::string>{index});
    return db;
}

// An account's history over a range reads the rows of that range, made or booked in it,
// through the indexes: a scan of the account's every row would cost a long account's
// whole history for a year's chart. A database of this version made before the index
// by operation day gets it at its next writing open.
TEST(StoreSchema, AccountRangeReadsSearchByDayAndOlderDatabaseGetsTheIndex) {
    testing::TempDir dir;
    store::Connection db = reopened_without(dir / "korvelin.db", {"operation_account_date"});
    // Without COALESCE a row whose kind is NULL would be lost, because NULL NOT IN (...) is NULL
    // and not true.
    const std::string sweeps = " AND COALESCE(kind, '') NOT IN ('sweep_to_deposit', 'sweep_from_deposit')";
    // The unary plus in +date or +book_date keeps SQLite from using that condition for an index,
    // so the search goes by the other column. Without it the planner could pick the side that
    // covers far more rows.
    const std::vector<std::string> reads = {
        // made or booked within the range
        "SELECT date, book_date, amount FROM operation WHERE account = ?1 AND "
        "((date > ?2 AND date <= ?3) OR (book_date > ?2 AND book_date <= ?3))" + sweeps,
        // made within the range (an account with entered balances)
        "SELECT date, amount FROM operation WHERE account = ?" + sweeps + " AND date > ? AND date <= ?",
        // the book-date correction's two sides, read after the day or up to it
        "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND book_date > ?2 AND +date <= ?2" + sweeps,
        "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND date > ?2 AND +book_date <= ?2" + sweeps,
        "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND date <= ?2 AND +book_date > ?2" + sweeps,
        "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND book_date <= ?2 AND +date > ?2" + sweeps,
    };
    for (const std::string& sql : reads) {
        const std::vector<std::string> plan = query_plan(db, sql);
        ASSERT_FALSE(plan.empty()) << sql;
        for (const std::string& line : plan) {
            // The range over either day is answered by two searches joined by OR, and the plan has
            // heading lines for these that do not name the table. Only the lines that read the
            // table are checked.
            if (line.find("operation") == std::string::npos) continue;
            EXPECT_EQ(line.rfind("SEARCH operation USING INDEX", 0), 0u) << sql << "\n" << line;
            // The text 'date>?' is also the end of 'book_date>?', so one test covers both columns.
            // A line ending in (account=?) alone has neither and fails, since it would read the
            // account's whole history.
            const bool by_day = line.find("date>?") != std::string::npos || line.find("date<?") != std::string::npos;
            EXPECT_TRUE(by_day) << sql << "\n" << line;
        }
    }
}

// An account's or a contract's statements are read through an index, their spans from
// the index alone: a pass over every statement, or a visit to each of the account's rows
// spread among the others', would make an account page's first read grow with the whole
// book rather than with the account; a contract's latest statement is the last of its
// entries, with no sort. A database of this version made before those
// indexes gets them at its next writing open.
TEST(StoreSchema, StatementReadsByAccountOrContractSearchAnIndexAndOlderDatabaseGetsThem) {
    testing::TempDir dir;
    store::Connection db =
        reopened_without(dir / "korvelin.db", {"statement_account", "statement_contract", "statement_latest"});
    // The flag states which reads must not visit the table. Adding a column to one of those
    // queries also means adding it to the index, or the plan stops being covering.
    const struct {
        std::string sql;
        bool index_alone;  // answered from the index without the table's rows
    } reads[] = {
        // an account's coverage, and a contract's spans in order
        {"SELECT account, period_from, covered_to, opening FROM statement WHERE account = ?", true},
        {"SELECT period_from, covered_to, opening, closing FROM statement WHERE contract = ? ORDER BY period_from", true},
        {"SELECT EXISTS(SELECT 1 FROM statement WHERE account = ?)", true},
        // an account's contracts, its last day, its statements listed; a contract's overlaps
        {"SELECT contract FROM statement WHERE account = ? GROUP BY contract ORDER BY MIN(id)", false},
        {"SELECT MAX(covered_to) FROM statement WHERE account = ?", false},
        {"SELECT period_from, covered_to, created, file_path, opening, closing, imported_at FROM statement "
         "WHERE account = ? ORDER BY period_from",
         false},
        {"SELECT period_from, covered_to, created FROM statement WHERE contract = ? AND period_from <= ? "
         "AND covered_to >= ?",
         false},
        // a contract's latest statement, and the next contract after one
        {"SELECT id FROM statement WHERE contract = ? ORDER BY covered_to DESC, id DESC LIMIT 1", true},
        {"SELECT MIN(contract) FROM statement WHERE contract > ?", true},
    };
    for (const auto& read : reads) {
        const std::vector<std::string> plan = query_plan(db, read.sql);
        ASSERT_FALSE(plan.empty()) << read.sql;
        int searched = 0;
        for (const std::string& line : plan) {
            if (line.find("statement") == std::string::npos) continue;
            // For the index-only reads the prefix goes on to 'statement_', so one of the named
            // indexes has to be used. The looser prefix still rules out a scan but accepts either
            // kind of index.
            const std::string how = read.index_alone ? "SEARCH statement USING COVERING INDEX statement_"
                                                     : "SEARCH statement USING ";
            EXPECT_EQ(line.rfind(how, 0), 0u) << read.sql << "\n" << line;
            ++searched;
        }
        // Exactly one line may read the table. Zero would mean that the loop had checked nothing,
        // for example if the wording of the plan changed.
        EXPECT_EQ(searched, 1) << read.sql;
        // These reads must get their order from the index itself; a temporary B-tree in the plan
        // means a separate sort. The grouped list of contracts is not held to this, as it is
        // ordered by MIN(id).
        if (read.sql.find("ORDER BY period_from") != std::string::npos || read.sql.ends_with("LIMIT 1")) {
            for (const std::string& line : plan)
                EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << read.sql << "\n" << line;
        }
    }
}

// An ordinary file named 'data' blocks the folder. The prefix shows that the error comes from
// creating the folder, before any database is opened.
TEST(StoreSchema, FolderThatCannotBeCreatedIsReported) {
    testing::TempDir dir;
    {
        std::ofstream(dir / "data") << "a file where the folder should be";
    }
    auto db = store::schema::open_rw(dir / "data" / "korvelin.db", files::real_writer(), testing::write_key());
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error().rfind("папка базы: ", 0), 0u) << db.error();
}

}  // namespace
}  // namespace korvelin
