/*
 * Checks the rules that the database schema itself enforces, by sending SQL straight to a
 * connection from open_rw. The fixture creates a new file at the current schema and adds an
 * account, a contract, a party and a category, which the tests then refer to by fixed keys. One
 * test lists writes that must fail along with the kind of fault reported, one lists writes that
 * must pass, and one follows deletions into the dependent tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::exec_sql;
using testing::query_int;

class StoreConstraints : public ::testing::Test {
protected:
    // This is done here and not in a constructor because ASSERT_TRUE needs a void function; when
    // it fails, gtest skips the test body.
    void SetUp() override {
        auto opened = store::schema::open_rw(dir_ / "korvelin.db", files::real_writer(), testing::write_key());
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_.emplace(std::move(opened).value());
        // Ids 10 and 100 are set by hand so that the statements in the tests can name them.
        exec_sql(*db_,
                 "INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/card', 't-bank', 'Карта', 'счёт физлица');"
                 "INSERT INTO contract(number, account) VALUES ('40817810000000000001', 't-bank/card');"
                 "INSERT INTO party(id, label) VALUES (10, 'Жена');"
                 "INSERT INTO category(id, name, kind) VALUES (100, 'Подарки', 'spending');");
    }
    store::Connection& db() { return *db_; }

    // Declared before db_, so it is destroyed after it: the connection closes while its directory
    // object still exists.
    testing::TempDir dir_;
    std::optional<store::Connection> db_;
};

TEST_F(StoreConstraints, RefusedWrites) {
    struct Case {
        std::string what;
        std::string sql;
        std::string error_part;
        store::Fault fault;
    };
    // Each statement is meant to break one constraint. An alias needs exactly one of party and
    // contract, and a proposal needs either a pattern or an operation, so both "both" and
    // "neither" are tried. The second owner clashes with the party that a new database is seeded
    // with. The rule of category 999 shows that the connection enforces foreign keys, which SQLite
    // leaves off by default.
    const std::vector<Case> cases = {
        {"alias with both owners", "INSERT INTO alias(pattern, party, contract) VALUES ('x', 10, '40817810000000000001')",
         "CHECK constraint failed", store::Fault::check},
        {"alias with neither owner", "INSERT INTO alias(pattern) VALUES ('x')", "CHECK constraint failed",
         store::Fault::check},
        {"second owner party", "INSERT INTO party(label, owner) VALUES ('Я ещё раз', 1)",
         "UNIQUE constraint failed: party.owner", store::Fault::unique},
        {"same party label", "INSERT INTO party(label) VALUES ('Жена')", "UNIQUE constraint failed: party.label",
         store::Fault::unique},
        {"unknown category kind", "INSERT INTO category(name, kind) VALUES ('Новая', 'Income')",
         "CHECK constraint failed", store::Fault::check},
        {"same category name", "INSERT INTO category(name, kind) VALUES ('Подарки', 'income')",
         "UNIQUE constraint failed: category.name", store::Fault::unique},
        {"same category code", "INSERT INTO category(code, name, kind) VALUES ('salary', 'Зарплата 2', 'income')",
         "UNIQUE constraint failed: category.code", store::Fault::unique},
        {"rule of a missing category", "INSERT INTO category_rule(category, pattern) VALUES (999, 'x')",
         "FOREIGN KEY constraint failed", store::Fault::foreign_key},
        {"proposal with pattern and operation",
         "INSERT INTO proposal(created, category, pattern, account, fp) VALUES ('2024-01-01', 100, 'x', 'a', 'f')",
         "CHECK constraint failed", store::Fault::check},
        {"proposal with neither", "INSERT INTO proposal(created, category) VALUES ('2024-01-01', 100)",
         "CHECK constraint failed", store::Fault::check},
        {"proposal of unknown status",
         "INSERT INTO proposal(created, category, pattern, status) VALUES ('2024-01-01', 100, 'x', 'done')",
         "CHECK constraint failed", store::Fault::check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses exec on the connection to get the result back, since a failure is the expected
        // outcome.
        auto result = db().exec(c.sql);
        ASSERT_FALSE(result.ok());
        // rfind with position 0 matches only at the very start, so this tests for the store's
        // prefix. SQLite's own wording is then searched for anywhere in the message.
        EXPECT_EQ(result.error().rfind("база: ", 0), 0u) << result.error();
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
        // The fault lets callers tell the kinds of failure apart without parsing the message.
        EXPECT_EQ(store::fault_of(result.failure()), c.fault) << result.error();
    }
}

// The counterpart of the refusals: near misses that the constraints must let through, such as an
// alias with exactly one owner or a name differing only in letter case.
TEST_F(StoreConstraints, AcceptedWrites) {
    // Any number of categories without a code; names compare exactly.
    exec_sql(db(),
             "INSERT INTO category(name, kind) VALUES ('Хобби', 'spending');"
             "INSERT INTO category(name, kind) VALUES ('подарки', 'refund');"
             "INSERT INTO alias(pattern, party) VALUES ('жена', 10);"
             "INSERT INTO alias(pattern, contract) VALUES ('0001', '40817810000000000001');"
             "INSERT INTO party(label, owner) VALUES ('Сосед', 0);"
             "INSERT INTO proposal(created, category, account, fp) VALUES ('2024-01-01', 100, 'a', 'f');");
    // Three of the 25 come from this test and its fixture: Подарки, Хобби and подарки. The other
    // 22 are seeded categories without a code. Several NULL codes can coexist because SQLite
    // treats NULLs as distinct in a UNIQUE column.
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM category WHERE code IS NULL"), 25);
}

TEST_F(StoreConstraints, DeletionsCascade) {
    // Puts at least one dependent row behind each deletion below, so that every count of zero has
    // something to lose.
    exec_sql(db(),
             "INSERT INTO alias(pattern, party) VALUES ('жена', 10);"
             "INSERT INTO alias(pattern, contract) VALUES ('0001', '40817810000000000001');"
             "INSERT INTO category_rule(category, pattern) VALUES (100, 're:подар');"
             "INSERT INTO op_category(account, fp, category) VALUES ('t-bank/card', 'fp1', 100);"
             "INSERT INTO proposal(created, category, pattern) VALUES ('2024-01-01', 100, 'цветы');"
             "UPDATE party SET category = 100 WHERE id = 10;");

    exec_sql(db(), "DELETE FROM category WHERE id = 100");
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM category_rule WHERE category = 100"), 0);
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM op_category"), 0);
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM proposal"), 0);
    // The party is kept and only its category is cleared, unlike the rules, choices and proposals,
    // which are deleted.
    EXPECT_EQ(query_int(db(), "SELECT category IS NULL FROM party WHERE id = 10"), 1);

    exec_sql(db(), "DELETE FROM party WHERE id = 10");
    // Limited to aliases of parties, because the contract's alias belongs to a row that is deleted
    // only in the next step.
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM alias WHERE party IS NOT NULL"), 0);
    exec_sql(db(), "DELETE FROM contract WHERE number = '40817810000000000001'");
    // Both aliases are gone by now, so the whole table can be counted.
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM alias"), 0);
}

}  // namespace
}  // namespace korvelin
