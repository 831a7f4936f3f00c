/*
 * Fills the registry tables with raw SQL and checks the two ways of reading them back. The list
 * call gives the whole registry as one JSON tree, which is compared in full, so an extra or
 * missing member fails as surely as a wrong value. The load call builds the lookup form from the
 * same rows and also compiles the alias patterns, so it can refuse data that the list accepts.
 * Each test works on its own database in a temporary folder, at the current schema except for one
 * that opens an old schema read-only.
 */
#include "store/registry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::exec_sql;
using testing::make_db_at_version;
using testing::open_plain;
namespace reg = store::registry;

// A failure is recorded without stopping the test. The null JSON returned then differs from every
// expected tree, so the caller's comparison fails too and the error value is never dereferenced.
json list_or_fail(store::Connection& db) {
    auto tree = reg::list(db);
    EXPECT_TRUE(tree.ok()) << tree.error();
    return tree.ok() ? *tree : json();
}

TEST(RegistryTree, NewDatabaseHasOnlyTheOwner) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(list_or_fail(*db), json::parse(R"({"owner": {"label": "Личный", "aliases": []},
        "accounts": [], "parties": [], "cards": {}})"));
    // With no owner row left the tree still builds: the owner member stays in place as null, and
    // the other three keep their empty containers.
    exec_sql(*db, "DELETE FROM party");
    EXPECT_EQ(list_or_fail(*db), json::parse(R"({"owner": null, "accounts": [], "parties": [], "cards": {}})"));
}

TEST(RegistryTree, TablesBecomeTheTree) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    // Rows go in out of order so that the reading order shows. Parties 10, 5, 7, 8 come back as 5,
    // 7, 8, 10, and contracts B2, A1 of one account as A1, B2. The owner gets a category, a flag
    // and a bank that its tree entry must leave out. Deleting a category that a party uses must
    // leave the party in place without one.
    exec_sql(*db, R"(
        INSERT INTO category(name, kind) VALUES ('Временная', 'spending');
        UPDATE party SET category = (SELECT id FROM category WHERE code = 'salary'), untracked = 1, bank = 'x'
            WHERE owner = 1;
        INSERT INTO alias(pattern, party) VALUES ('моё', 1);
        INSERT INTO party(id, label, incoming, category) VALUES
            (10, 'Работа', NULL, (SELECT id FROM category WHERE code = 'salary'));
        INSERT INTO party(id, label, incoming, untracked, bank) VALUES (5, 'Копилка', 'refund', 1, NULL);
        INSERT INTO party(id, label, bank) VALUES (7, 'С банком', 'sber');
        INSERT INTO party(id, label, category) VALUES (8, 'Удалённая', (SELECT id FROM category WHERE name = 'Временная'));
        DELETE FROM category WHERE name = 'Временная';
        INSERT INTO alias(pattern, party) VALUES ('ООО Работа', 10), ('re:ИП\s+Работа', 10);
        INSERT INTO account(folder, bank, name, kind, position) VALUES
            ('t-bank/card', 't-bank', 'Карта', 'счёт физлица', 1),
            ('alfa/main', 'alfa', 'Основной', 'счёт физлица', 0),
            ('sber/empty', 'sber', 'Без договора', 'счёт', 0);
        UPDATE account SET archived = 1 WHERE folder = 't-bank/card';
        INSERT INTO contract(number, account) VALUES ('B2', 't-bank/card'), ('A1', 't-bank/card'), ('Z9', 'alfa/main');
        INSERT INTO alias(pattern, contract) VALUES ('карта тинь', 'B2'), ('tinkoff', 'A1'), ('тинь', 'A1');
        INSERT INTO card(tail, holder) VALUES ('5678', 'Жена'), ('1234', 'карта Личный');
    )");
    // The accounts list has one entry per contract: the t-bank folder appears twice and the sber
    // account, which has no contract, not at all. A party's bank is shown only beside the
    // untracked flag, with NULL as an empty string, so 'sber' on a tracked party is absent. The
    // category is given by name, not by its code.
    EXPECT_EQ(list_or_fail(*db), json::parse(R"({
        "owner": {"label": "Личный", "aliases": ["моё"]},
        "accounts": [
            {"bank": "alfa", "number": "Z9", "folder": "alfa/main", "name": "Основной", "archived": false, "aliases": []},
            {"bank": "t-bank", "number": "A1", "folder": "t-bank/card", "name": "Карта", "archived": true,
             "aliases": ["tinkoff", "тинь"]},
            {"bank": "t-bank", "number": "B2", "folder": "t-bank/card", "name": "Карта", "archived": true,
             "aliases": ["карта тинь"]}
        ],
        "parties": [
            {"label": "Копилка", "aliases": [], "incoming": "refund", "untracked": true, "bank": ""},
            {"label": "С банком", "aliases": []},
            {"label": "Удалённая", "aliases": []},
            {"label": "Работа", "aliases": ["ООО Работа", "re:ИП\\s+Работа"], "category": "Зарплата"}
        ],
        "cards": {"1234": "карта Личный", "5678": "Жена"}
    })"));

    auto loaded = reg::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->owner, "Личный");
    EXPECT_EQ(loaded->contracts.size(), 3u);
    // The tree keeps the holder as stored, 'карта Личный', while the loaded form gives 'Личный'.
    EXPECT_EQ(loaded->cards.at("1234"), "Личный");
    EXPECT_EQ(loaded->aliases.size(), 9u);  // 3 numbers, 3 contract aliases, 1 of the owner, 2 of Работа
}

// Reading must cope with a party table that has no category or untracked column yet, and must not
// upgrade the file to get them.
TEST(RegistryTree, OldSchemaOpenedReadOnlyHasNoLaterMembers) {
    testing::TempDir dir;
    const auto path = dir / "old.db";
    make_db_at_version(path, 2);
    {
        auto db = open_plain(path);
        exec_sql(db, R"(
            INSERT INTO party(id, label, owner) VALUES (1, 'Я', 1);
            INSERT INTO party(id, label, owner, incoming) VALUES (2, 'Магазин', 0, 'refund');
            INSERT INTO alias(pattern, party) VALUES ('shop', 2);
            INSERT INTO account(folder, bank, name, kind) VALUES ('sber/main', 'sber', 'Сбер', 'счёт');
            INSERT INTO contract(number, account) VALUES ('40817810000000000001', 'sber/main');
        )");
    }
    // Taken after the block above has ended the writing connection, so the bytes already hold the
    // inserted rows and any later difference comes from the reading calls.
    const std::string before = testing::file_bytes(path);
    auto db = store::schema::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_FALSE(*reg::party_has_column(*db, "category"));
    EXPECT_FALSE(*reg::party_has_column(*db, "untracked"));
    EXPECT_TRUE(*reg::party_has_column(*db, "incoming"));
    EXPECT_EQ(list_or_fail(*db), json::parse(R"({
        "owner": {"label": "Я", "aliases": []},
        "accounts": [{"bank": "sber", "number": "40817810000000000001", "folder": "sber/main", "name": "Сбер",
                      "archived": false, "aliases": []}],
        "parties": [{"label": "Магазин", "aliases": ["shop"], "incoming": "refund"}],
        "cards": {}
    })"));
    auto loaded = reg::load(*db);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->refund_labels, std::vector<std::string>{"Магазин"});
    EXPECT_EQ(*store::schema::version(*db), 2u);
    EXPECT_EQ(testing::file_bytes(path), before);
}

// The party id 3 and the contract number '3' look alike on purpose: a lookup that mixed up the two
// owner columns would return the other's pattern. Ids 20 and 10 are inserted in reverse, so
// insertion order would give the wrong list.
TEST(RegistryTree, AliasPatternsInIdOrderForEitherOwner) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    exec_sql(*db, R"(
        INSERT INTO party(id, label) VALUES (3, 'П');
        INSERT INTO account(folder, bank, name, kind) VALUES ('a/b', 'a', 'Б', 'счёт');
        INSERT INTO contract(number, account) VALUES ('3', 'a/b');
        INSERT INTO alias(id, pattern, party) VALUES (20, 'второй', 3), (10, 'первый', 3);
        INSERT INTO alias(id, pattern, contract) VALUES (15, 'договор', '3');
    )");
    auto by_party = reg::alias_patterns(*db, reg::AliasOwner::party, std::int64_t{3});
    ASSERT_TRUE(by_party.ok()) << by_party.error();
    EXPECT_EQ(*by_party, json::parse(R"(["первый", "второй"])"));
    auto by_contract = reg::alias_patterns(*db, reg::AliasOwner::contract, std::string_view("3"));
    ASSERT_TRUE(by_contract.ok()) << by_contract.error();
    EXPECT_EQ(*by_contract, json::parse(R"(["договор"])"));
}

// The lone parenthesis after 're:' is an unclosed group. The list only copies the pattern's text
// and succeeds; the load compiles it and fails as a whole instead of dropping that one alias.
TEST(RegistryTree, StoredPatternThatDoesNotCompileFailsTheLoad) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    exec_sql(*db, "INSERT INTO alias(pattern, party) VALUES ('re:(', 1)");
    ASSERT_TRUE(reg::list(*db).ok());
    auto loaded = reg::load(*db);
    ASSERT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error().starts_with("псевдоним справочника не разобран: ")) << loaded.error();
}

// SQLite does not convert a blob to text on insertion into an ordinary text column, so the bytes
// arrive as a blob where the list expects a string. That must come back as an error value.
TEST(RegistryTree, ValueOfUnexpectedTypeIsADatabaseError) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    exec_sql(*db, "INSERT INTO alias(pattern, party) VALUES (x'00ff', 1)");
    auto tree = reg::list(*db);
    ASSERT_FALSE(tree.ok());
    EXPECT_TRUE(tree.error().starts_with("база: ")) << tree.error();
}

}  // namespace
}  // namespace korvelin
