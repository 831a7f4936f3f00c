/*
 * Checks what store::category::load returns for databases in different states: one from before the
 * category table, a freshly seeded one, and ones holding orphaned, malformed or added rows. Each
 * test builds a file in its own temporary directory, opens it through store::schema and then
 * either inspects the loaded set or passes it to category::match_rules and
 * category::manual_category. Where a test needs odd rows in an old-version file, it writes them
 * over a plain connection before the store opens it.
 */
#include <gtest/gtest.h>

#include "store/category.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::exec_sql;

TEST(CategoryRulesLoad, DatabaseWithoutCategoryTableGivesTheBuiltinSet) {
    testing::TempDir dir;
    auto path = dir / "korvelin.db";
    // Read with open, since open_rw would migrate the file and create the very table this test
    // needs absent.
    testing::make_db_at_version(path, 2);
    auto db = store::schema::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto loaded = store::category::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->categories.size(), 35u);
    EXPECT_EQ(loaded->rules.size(), 32u);
    // A rule's category is a position in the categories vector, not a database id. The first and
    // last rules pin the order of the list as well as its size.
    EXPECT_EQ(loaded->categories[loaded->rules.front().category].name, "Путешествия");
    EXPECT_EQ(loaded->categories[loaded->rules.back().category].name, "Наличные");
}

TEST(CategoryRulesLoad, SeededDatabaseLoadsLikeTheBuiltinSet) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    auto loaded = store::category::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto builtin = category::builtin();
    // Asserted, not expected: the loop indexes both vectors by the same i.
    ASSERT_EQ(loaded->categories.size(), builtin.categories.size());
    for (std::size_t i = 0; i < builtin.categories.size(); ++i) {
        EXPECT_EQ(loaded->categories[i].id, builtin.categories[i].id);
        EXPECT_EQ(loaded->categories[i].code, builtin.categories[i].code);
        EXPECT_EQ(loaded->categories[i].name, builtin.categories[i].name);
        EXPECT_EQ(loaded->categories[i].kind, builtin.categories[i].kind);
    }
    ASSERT_EQ(loaded->rules.size(), builtin.rules.size());
    for (std::size_t i = 0; i < builtin.rules.size(); ++i)
        EXPECT_EQ(loaded->rules[i].category, builtin.rules[i].category);
}

TEST(CategoryRulesLoad, OrphanRulesAndChoicesAreSkipped) {
    testing::TempDir dir;
    auto path = dir / "korvelin.db";
    testing::make_db_at_version(path, 14);
    {
        auto raw = testing::open_plain(path);
        // Foreign keys are off so that the rows pointing at category 999 can be stored at all. The
        // orphan rule's pattern is also a broken regular expression, so the load succeeds only if
        // that rule's pattern cannot fail it.
        exec_sql(raw,
                 "PRAGMA foreign_keys = OFF;"
                 "DELETE FROM category_rule;"
                 "INSERT INTO category_rule(category, pattern) VALUES (999, 're:(');"
                 "INSERT INTO category_rule(category, pattern) VALUES (1, 'мой работодатель');"
                 "INSERT INTO op_category(account, fp, category) VALUES ('t-bank/card', 'fp1', 999);"
                 "INSERT INTO op_category(account, fp, category) VALUES ('t-bank/card', 'fp2', 2);");
    }
    auto db = store::schema::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto loaded = store::category::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->rules.size(), 1u);
    // The stored pattern is lower case and the text upper case, so this also needs matching that
    // ignores case for Cyrillic.
    EXPECT_EQ(category::match_rules(*loaded, {"МОЙ РАБОТОДАТЕЛЬ"}, true)->code, "salary");
    EXPECT_EQ(loaded->manual.size(), 1u);
    EXPECT_EQ(category::manual_category(*loaded, "t-bank/card", "fp2")->code, "interest");
    EXPECT_EQ(category::manual_category(*loaded, "t-bank/card", "fp1"), nullptr);
}

// An orphan row is skipped, but a bad value in a row whose category exists must stop the load with
// an exact message.
TEST(CategoryRulesLoad, BadStoredKindOrRuleFailsTheWholeLoad) {
    struct Case {
        const char* sql;
        std::string error;
    };
    for (const Case& c : {
             Case{"PRAGMA ignore_check_constraints = ON; UPDATE category SET kind = 'Income' WHERE code = 'salary'",
                  "неизвестный вид категории: Income"},
             Case{"INSERT INTO category_rule(category, pattern) VALUES (1, 'mcc:12a')",
                  "mcc: — четыре цифры, например mcc:5411"},
             Case{"UPDATE category SET name = x'41' WHERE code = 'salary'",
                  "база: столбец name: в базе BLOB, ожидался TEXT"},
         }) {
        SCOPED_TRACE(c.sql);
        testing::TempDir dir;
        auto path = dir / "korvelin.db";
        testing::make_db_at_version(path, 14);
        {
            auto raw = testing::open_plain(path);
            exec_sql(raw, c.sql);
        }
        auto db = store::schema::open(path);
        ASSERT_TRUE(db.ok()) << db.error();
        auto loaded = store::category::load(*db);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.error);
    }
}

TEST(CategoryRulesLoad, NewestRuleOfTheDatabaseWins) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    // The row goes in after the seeded rules, so its category must win whichever of them also
    // match the text.
    exec_sql(*db,
             "INSERT INTO category_rule(category, pattern) "
             "SELECT id, 'PYATEROCHKA' FROM category WHERE name = 'Кафе и рестораны'");
    auto loaded = store::category::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(category::match_rules(*loaded, {"PYATEROCHKA 1234"}, false)->name, "Кафе и рестораны");
}

}  // namespace
}  // namespace korvelin
