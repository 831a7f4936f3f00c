#include "store/sqlite.hpp"

#include <gtest/gtest.h>

#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::query_int;

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override {
        testing::exec_sql(db_, "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL)");
    }
    testing::TempDir dir_;
    store::Connection db_ = testing::open_plain(dir_ / "t.db");
};

TEST_F(SqliteLayer, TransactionRollsBackUnlessCommitted) {
    {
        auto tx = store::Transaction::begin(db_);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db_.execute("INSERT INTO t(n) VALUES (?)", 1).ok());
        EXPECT_TRUE(db_.in_transaction());
    }
    EXPECT_FALSE(db_.in_transaction());
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 0);

    auto tx = store::Transaction::begin(db_, store::TxBehavior::immediate);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db_.execute("INSERT INTO t(n) VALUES (?)", 2).ok());
    ASSERT_TRUE(tx->commit().ok());
    EXPECT_FALSE(db_.in_transaction());
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SqliteLayer, BindsAreDataNeverSql) {
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s, r) VALUES (?, ?, ?)", std::int64_t{-7}, hostile, 1.5).ok());
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s) VALUES (?, ?)", std::optional<std::int64_t>(), store::null).ok());
    auto stmt = db_.prepare("SELECT n, s, r FROM t ORDER BY id");
    ASSERT_TRUE(stmt.ok());
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->get<std::int64_t>(0), -7);
    EXPECT_EQ(*stmt->get<std::string>(1), hostile);
    EXPECT_EQ(*stmt->get<double>(2), 1.5);
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->get<std::optional<std::int64_t>>(0), std::nullopt);
    EXPECT_EQ(*stmt->get<std::optional<std::string>>(1), std::nullopt);
    EXPECT_FALSE(*stmt->step());
}

TEST_F(SqliteLayer, ReadOfAnotherStorageClassOrNullFails) {
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s) VALUES (?, ?)", 5, store::null).ok());
    auto stmt = db_.prepare("SELECT n, s FROM t");
    ASSERT_TRUE(stmt.ok());
    ASSERT_TRUE(*stmt->step());
    auto as_text = stmt->get<std::string>(0);
    ASSERT_FALSE(as_text.ok());
    EXPECT_EQ(as_text.error(), "база: столбец n: в базе INTEGER, ожидался TEXT");
    auto required = stmt->get<std::string>(1);
    ASSERT_FALSE(required.ok());
    EXPECT_EQ(required.error(), "база: столбец s: в базе NULL, ожидался TEXT");
    EXPECT_FALSE(stmt->get<std::int64_t>(5).ok());
}

TEST_F(SqliteLayer, FailuresCarryTheDatabaseText) {
    auto bad = db_.prepare("SELECT nope FROM t");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "база: no such column: nope");
    EXPECT_EQ(store::db_error("disk I/O error"), "база: disk I/O error");
    // One statement per prepare: a second one would otherwise be dropped unseen.
    EXPECT_FALSE(db_.prepare("DELETE FROM t; DROP TABLE t").ok());
    EXPECT_TRUE(db_.prepare("SELECT 1; -- one\n").ok());
}

}  // namespace
}  // namespace korvelin
