/*
 * Checks the SQLite wrapper from both ends: what it does with transactions, bound values and typed
 * reads, and what a caller is told when the library refuses. The SqliteLayer tests share a fixture
 * that gives them a new database with one table t; the SqliteTexts tests make their own files,
 * because there the file itself is broken, missing or blocked. Results are checked for success
 * before their value is read, and failures are compared by exact text or by fault kind.
 */
#include "store/sqlite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::query_int;

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override {
        testing::exec_sql(db_, "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL)");
    }
    // Must stay above db_: members are built in this order, so the path exists when db_ opens its
    // file, and the connection is destroyed before the directory object.
    testing::TempDir dir_;
    store::Connection db_ = testing::open_plain(dir_ / "t.db");
};

TEST_F(SqliteLayer, TransactionRollsBackUnlessCommitted) {
    {
        auto tx = store::Transaction::begin(db_);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db_.execute("INSERT INTO t(n) VALUES (?)", 1).ok());
        // Shows that the insert ran inside the transaction; without this, the zero count below
        // could not be credited to the rollback at the end of the scope.
        EXPECT_TRUE(db_.in_transaction());
    }
    EXPECT_FALSE(db_.in_transaction());
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 0);

    auto tx = store::Transaction::begin(db_, store::TxBehavior::immediate);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db_.execute("INSERT INTO t(n) VALUES (?)", 2).ok());
    // tx is still alive at the checks below, so it is the commit, not the destructor, that has to
    // end the transaction.
    ASSERT_TRUE(tx->commit().ok());
    EXPECT_FALSE(db_.in_transaction());
    // One row, not two: the insert of 1 went with the first transaction and only the 2 was
    // committed.
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SqliteLayer, BindsAreDataNeverSql) {
    // Spliced into SQL text, this would close the string literal and drop t; bound, it has to come
    // back byte for byte.
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s, r) VALUES (?, ?, ?)", std::int64_t{-7}, hostile, 1.5).ok());
    // An empty optional and store::null are two spellings of SQL NULL, and both must bind as such.
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s) VALUES (?, ?)", std::optional<std::int64_t>(), store::null).ok());
    auto stmt = db_.prepare("SELECT n, s, r FROM t ORDER BY id");
    ASSERT_TRUE(stmt.ok());
    // step() wraps a bool in a result: the star takes the bool, which is true on a row and false
    // once the rows have run out.
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->get<std::int64_t>(0), -7);
    EXPECT_EQ(*stmt->get<std::string>(1), hostile);
    EXPECT_EQ(*stmt->get<double>(2), 1.5);
    ASSERT_TRUE(*stmt->step());
    // Asking for an optional is what makes NULL an acceptable answer; a plain type fails on it, as
    // the next test shows.
    EXPECT_EQ(*stmt->get<std::optional<std::int64_t>>(0), std::nullopt);
    EXPECT_EQ(*stmt->get<std::optional<std::string>>(1), std::nullopt);
    EXPECT_FALSE(*stmt->step());
}

TEST_F(SqliteLayer, ReadOfAnotherStorageClassOrNullFails) {
    ASSERT_TRUE(db_.execute("INSERT INTO t(n, s) VALUES (?, ?)", 5, store::null).ok());
    auto stmt = db_.prepare("SELECT n, s FROM t");
    ASSERT_TRUE(stmt.ok());
    ASSERT_TRUE(*stmt->step());
    // SQLite itself would convert the 5 to text here; the wrapper refuses, and names the column
    // with the stored and the expected class.
    auto as_text = stmt->get<std::string>(0);
    ASSERT_FALSE(as_text.ok());
    EXPECT_EQ(as_text.error(), "база: столбец n: в базе INTEGER, ожидался TEXT");
    auto required = stmt->get<std::string>(1);
    ASSERT_FALSE(required.ok());
    EXPECT_EQ(required.error(), "база: столбец s: в базе NULL, ожидался TEXT");
    // The query has columns 0 and 1 only, so index 5 has to yield a failed result.
    EXPECT_FALSE(stmt->get<std::int64_t>(5).ok());
}

TEST_F(SqliteLayer, FailuresCarryTheDatabaseText) {
    auto bad = db_.prepare("SELECT nope FROM t");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "база: ошибка в запросе — no such column: nope");
    EXPECT_EQ(store::db_error("disk I/O error"), "база: disk I/O error");
    // One statement per prepare: a second one would otherwise be dropped unseen.
    EXPECT_FALSE(db_.prepare("DELETE FROM t; DROP TABLE t").ok());
    // A comment after the semicolon is not a second statement, so this must pass where the line
    // above fails.
    EXPECT_TRUE(db_.prepare("SELECT 1; -- one\n").ok());
}

// A file that is no database is told in Russian with the file's name; the library's
// English stays in the log.
TEST(SqliteTexts, AFileThatIsNoDatabaseIsNamedInRussianAlone) {
    testing::TempDir dir;
    const std::filesystem::path path = dir / "korvelin.db";
    // A run of x lacks the header SQLite expects at the start of a database file.
    testing::write_file(path, std::string(4096, 'x'));
    auto db = store::Connection::open_read_only(path);
    ASSERT_TRUE(db) << db.error();  // the library reads the file at the first statement
    auto read = db->prepare("SELECT name FROM sqlite_master");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "база: korvelin.db — файл не является базой данных");
    // The connection's own text carries neither the prefix nor the file name; the failure above
    // adds both.
    EXPECT_EQ(db->error_text(), "файл не является базой данных");
}

// An open of a database's file that fails is told in Russian with the file's path: the
// user can go and look, whatever the library would have guessed.
TEST(SqliteTexts, AnOpenThatFailsIsToldWithItsPathInRussian) {
    namespace fs = std::filesystem;
    testing::TempDir dir;
    const fs::path missing = dir / "нет.db";
    Result<store::Connection> none = store::Connection::open_read_only(missing);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "база: " + missing.string() + " — файл не найден");

    // A folder at the journal's name, there before the open or put there after it.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "before the open" : "after the open");
        const fs::path database = dir / (before ? "до.db" : "после.db");
        // SQLite names the rollback journal by adding this suffix to the database's name, so a
        // folder here stands in its way.
        const fs::path journal = database.string() + "-journal";
        if (before) fs::create_directory(journal);
        Result<store::Connection> db =
            store::Connection::open(database, store::OpenMode::read_write, testing::write_key());
        // With the folder already there the open itself may fail; its failure is then kept and
        // judged by the same check as a failed write.
        Status written = db ? Status() : Status(db.failure());
        if (db) {
            // Creating a folder that already exists does not throw, so this is harmless in the
            // first round.
            fs::create_directory(journal);
            written = db->exec("CREATE TABLE t(x)");
        }
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "база: " + journal.string() + " — не обычный файл: папка");
    }
}

// Constraint failures are told by the code the error keeps, never by its text; the
// library's own text follows its kind.
TEST_F(SqliteLayer, FailuresKeepTheirKind) {
    // The foreign key cases can pass only while enforcement is on for this connection; SQLite
    // leaves it off by default.
    testing::exec_sql(db_,
                      "CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
                      "CREATE TABLE child(parent INTEGER REFERENCES parent(id), n INTEGER NOT NULL CHECK (n > 0));"
                      "CREATE TABLE late(parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
                      "INSERT INTO parent(id, name) VALUES (1, 'а');");
    using store::Fault;
    struct Case {
        std::string what;
        std::string sql;
        Fault fault;
    };
    // In the child rows, 9 names no parent, 0 breaks n > 0, and NULL breaks NOT NULL, a constraint
    // that has no fault kind of its own here.
    const std::vector<Case> cases = {
        {"unique value taken", "INSERT INTO parent(name) VALUES ('а')", Fault::unique},
        {"primary key taken", "INSERT INTO parent(id, name) VALUES (1, 'б')", Fault::unique},
        {"missing parent", "INSERT INTO child(parent, n) VALUES (9, 1)", Fault::foreign_key},
        {"check refused", "INSERT INTO child(parent, n) VALUES (1, 0)", Fault::check},
        {"other constraint", "INSERT INTO child(parent, n) VALUES (1, NULL)", Fault::other},
        {"not a constraint", "INSERT INTO nowhere VALUES (1)", Fault::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status written = db_.execute(c.sql);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(store::fault_of(written.failure()), c.fault) << written.error();
        // A failed insert leaves no row behind, so the same SQL meets the same state again and
        // exec must report the same kind as execute.
        EXPECT_EQ(store::fault_of(db_.exec(c.sql).failure()), c.fault);
    }
    EXPECT_EQ(db_.execute("INSERT INTO parent(name) VALUES ('а')").error(),
              "база: нарушено ограничение — UNIQUE constraint failed: parent.name");

    // A deferred key fails at the commit.
    auto tx = testing::must(store::Transaction::begin(db_));
    // Passes although parent 9 does not exist: the key is declared deferred, so it is not checked
    // yet.
    ASSERT_TRUE(db_.execute("INSERT INTO late(parent) VALUES (9)").ok());
    const Status committed = tx.commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(store::fault_of(committed.failure()), Fault::foreign_key) << committed.error();

    // Words in a message are not a kind.
    const auto named = db_.prepare("SELECT UNIQUE_CHECK FROM t");
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error(), "база: ошибка в запросе — no such column: UNIQUE_CHECK");
    EXPECT_EQ(store::fault_of(named.failure()), Fault::other);
    // A failure built from text alone has no code to go by, however much it reads like a
    // constraint error.
    EXPECT_EQ(store::fault_of(fail("база: UNIQUE constraint failed: parent.name")), Fault::other);
}

}  // namespace
}  // namespace korvelin
