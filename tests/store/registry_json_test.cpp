/*
 * Checks the one-time move of registry.json into the database, along with the emptiness test and
 * the tree import it relies on. A start with an empty registry and a file present imports the file
 * in one transaction and then renames it; a filled registry or a missing file makes the call just
 * load what is stored. Errors found before or during the import leave both the rows and the file
 * as they were, but a failed rename comes after the commit and keeps the import. Refusals are
 * checked by comparing a text dump of the registry taken before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::exec_sql;
using testing::query_int;
using testing::query_text;
namespace reg = store::registry;

// Mixes good values with ones of the wrong type: a number among the aliases, a numeric "incoming",
// a string for "untracked" and a numeric card holder. These must be dropped or defaulted without
// failing the import. Two accounts share a folder, and a party carries a category, to check how
// both are reduced.
constexpr const char* kFile = R"({
    "owner": {"label": "Я", "aliases": ["моё"], "incoming": "refund", "untracked": true, "bank": "x"},
    "accounts": [
        {"bank": "t-bank", "number": "40817810000000000001", "folder": "t-bank/card", "name": "Карта",
         "archived": false, "aliases": ["тинь"]},
        {"bank": "t-bank", "number": "42301840000000000002", "folder": "t-bank/card", "name": "Карта и вклад",
         "archived": true, "aliases": []}
    ],
    "parties": [
        {"label": "Работа", "aliases": ["ООО Работа", 7], "category": "Зарплата"},
        {"label": "Магазин", "aliases": ["phone:79123456789"], "incoming": "refund"},
        {"label": "Копилка", "aliases": [], "incoming": 3, "untracked": true, "bank": ""},
        {"label": "Вклад", "aliases": [], "untracked": "yes", "bank": "alfa"}
    ],
    "cards": {"1234": "карта Жена ", "default": "Я", "9999": 5}
})";

// Every registry row, in one text, to tell "nothing changed".
std::string registry_rows(store::Connection& db) {
    // Joining with || gives NULL as soon as one part is NULL, and group_concat gives NULL for no
    // rows, so each nullable part goes through COALESCE; otherwise one missing value would blank
    // the whole text and hide changes. The ordered subqueries keep the row order stable between
    // two calls, and '#' separates the tables.
    return query_text(db, R"(SELECT
        (SELECT COALESCE(group_concat(folder || '|' || bank || '|' || name || '|' || kind || '|' || archived || '|' ||
                 position, ';'), '') FROM (SELECT * FROM account ORDER BY folder)) || '#' ||
        (SELECT COALESCE(group_concat(number || '|' || account, ';'), '') FROM (SELECT * FROM contract ORDER BY number)) || '#' ||
        (SELECT COALESCE(group_concat(id || '|' || label || '|' || owner || '|' || COALESCE(incoming, '-') || '|' ||
                 untracked || '|' || COALESCE(bank, '-'), ';'), '') FROM (SELECT * FROM party ORDER BY id)) || '#' ||
        (SELECT COALESCE(group_concat(pattern || '|' || COALESCE(party, '-') || '|' || COALESCE(contract, '-'), ';'), '')
                 FROM (SELECT * FROM alias ORDER BY id)) || '#' ||
        (SELECT COALESCE(group_concat(tail || '|' || holder, ';'), '') FROM (SELECT * FROM card ORDER BY tail)))");
}

// dir must stay the first member, since both paths and the connection are built from it. The
// database sits in a subdirectory, apart from registry.json.
struct RegistryLegacyFile : ::testing::Test {
    testing::TempDir dir;
    fs::path file = dir / "registry.json";
    fs::path moved = dir / "registry.json.migrated";
    store::Connection db = open();

    store::Connection open() {
        auto opened = store::schema::open_rw(dir / "data" / "korvelin.db", files::real_writer(), testing::write_key());
        // Throws because a function returning a value cannot use ASSERT_*; the test then fails
        // while its fixture is being built.
        if (!opened) throw std::runtime_error(opened.error());
        return std::move(opened).value();
    }
    // Binary mode keeps the bytes exactly as given, which the test of invalid UTF-8 and the byte
    // comparisons need. The stream closes on return, so the content is on disk before the
    // migration reads it.
    void write(std::string_view bytes) {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    // Expects a refusal without side effects: same rows, same file bytes and no renamed copy. Only
    // the start of the message is compared, as the rest carries details of the particular failure.
    void expect_refused(std::string_view prefix) {
        const std::string before = registry_rows(db);
        const std::string bytes = testing::file_bytes(file);
        auto result = reg::migrate_json(db, file, files::real_writer());
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().starts_with(prefix)) << result.error();
        EXPECT_EQ(registry_rows(db), before);
        EXPECT_EQ(testing::file_bytes(file), bytes);
        EXPECT_FALSE(fs::exists(moved));
    }
};

TEST_F(RegistryLegacyFile, ImportsOnceAndMovesTheFileAside) {
    write(kFile);
    auto result = reg::migrate_json(db, file, files::real_writer());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(moved));

    // The migrations' owner is replaced by the file's; only label and flags of the tree are kept.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM party WHERE label = 'Личный'"), 0);
    EXPECT_EQ(query_text(db, "SELECT label || '|' || incoming || '|' || untracked || '|' || bank FROM party WHERE owner = 1"),
              "Я|refund|1|x");
    // "Работа" has a category in the file, but the import does not carry it over.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM party WHERE category IS NOT NULL"), 0);
    // The numeric "incoming" and the empty bank both become NULL, while the proper boolean true is
    // kept as 1.
    EXPECT_EQ(query_text(db, "SELECT COALESCE(incoming, 'NULL') || '|' || untracked || '|' || COALESCE(bank, 'NULL') "
                             "FROM party WHERE label = 'Копилка'"),
              "NULL|1|NULL");
    // The file has the string "yes" here; only a JSON boolean counts, so the flag falls back to 0.
    EXPECT_EQ(query_int(db, "SELECT untracked FROM party WHERE label = 'Вклад'"), 0);
    // Two contracts on one folder: one account (the second object's values), two contracts.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(query_text(db, "SELECT name || '|' || kind || '|' || archived FROM account"), "Карта и вклад|счёт физлица|1");
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM contract WHERE account = 't-bank/card'"), 2);
    // The four are "моё", "тинь", "ООО Работа" and the phone pattern.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM alias"), 4);  // the number 7 is not a pattern
    // Cards as in the file; the reader normalises them.
    EXPECT_EQ(query_text(db, "SELECT group_concat(tail || '=' || holder, ';') FROM (SELECT * FROM card ORDER BY tail)"),
              "1234=карта Жена ;9999=;default=Я");

    const auto& loaded = *result;
    EXPECT_EQ(loaded.owner, "Я");
    EXPECT_EQ(loaded.contracts.size(), 2u);
    // Stored as "карта Жена " and cleaned on loading: the leading word and the trailing space are
    // gone.
    EXPECT_EQ(loaded.cards.at("1234"), "Жена");
    // The owner also has incoming = refund in its row, yet only the ordinary party is listed. The
    // untracked list below leaves the owner out in the same way.
    EXPECT_EQ(loaded.refund_labels, std::vector<std::string>{"Магазин"});
    EXPECT_TRUE(loaded.party_categories.empty());
    EXPECT_EQ(loaded.untracked, (std::vector<std::pair<std::string, std::string>>{{"Копилка", ""}}));

    // The next start finds the registry filled and leaves a new file alone, broken or not.
    const std::string rows = registry_rows(db);
    // The filled registry is noticed before the file is parsed, so even broken JSON gives no error
    // and the file is neither changed nor renamed.
    write("{ not json");
    auto again = reg::migrate_json(db, file, files::real_writer());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(registry_rows(db), rows);
    EXPECT_EQ(testing::file_bytes(file), "{ not json");
}

TEST_F(RegistryLegacyFile, AliasThatDoesNotCompileChangesNothing) {
    // The expression after "re:" has an unclosed group, so it cannot compile.
    write(R"({"parties": [{"label": "a", "aliases": ["re:("]}]})");
    expect_refused("псевдоним справочника не разобран: ");
}

TEST_F(RegistryLegacyFile, FileThatIsNotJsonChangesNothing) {
    write("{\"owner\": ");
    expect_refused("справочник не разобран: ");
}

TEST_F(RegistryLegacyFile, FileThatIsNotUtf8ChangesNothing) {
    // 0xCF opens a two-byte UTF-8 sequence, but 0xF0 is not a continuation byte. The failure is
    // reported as one of reading, distinct from the JSON parse error above.
    write("{\"owner\": {\"label\": \"\xcf\xf0\xe8\xe2\xe5\xf2\"}}");  // cp1251
    expect_refused("справочник не прочитан: ");
}

TEST_F(RegistryLegacyFile, ConstraintFailureRollsEverythingBack) {
    // The JSON and its aliases are fine, so the refusal comes from the database at the second
    // insert, when earlier changes have already been made. The unchanged dump shows that they were
    // rolled back, including the replacement of the owner.
    write(R"({"parties": [{"label": "Дубль"}, {"label": "Дубль"}]})");
    expect_refused("база: ");
}

TEST_F(RegistryLegacyFile, ExistingAccountKeepsKindAndPosition) {
    // An account alone does not count as a filled registry, so the import still runs. It updates
    // bank, name and the archived flag of the matching folder, and leaves kind and position alone.
    exec_sql(db, "INSERT INTO account(folder, bank, name, kind, position) VALUES ('t-bank/card', 'old', 'Старое', 'особый', 4)");
    write(kFile);
    ASSERT_TRUE(reg::migrate_json(db, file, files::real_writer()).ok());
    EXPECT_EQ(query_text(db, "SELECT bank || '|' || name || '|' || kind || '|' || archived || '|' || position FROM account"),
              "t-bank|Карта и вклад|особый|1|4");
}

TEST_F(RegistryLegacyFile, FileWithoutOwnerLeavesNoOwner) {
    write(R"({"parties": [{"label": "Сторона", "aliases": ["x"]}]})");
    auto result = reg::migrate_json(db, file, files::real_writer());
    ASSERT_TRUE(result.ok()) << result.error();
    // The owner created by the migrations is removed even though the file offers no replacement,
    // and loading then gives an empty name.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM party WHERE owner = 1"), 0);
    EXPECT_EQ(result->owner, "");
}

TEST_F(RegistryLegacyFile, FilledRegistryOrMissingFileImportsNothing) {
    auto without_file = reg::migrate_json(db, file, files::real_writer());
    ASSERT_TRUE(without_file.ok()) << without_file.error();
    // With no file, the call succeeds and returns the registry as the migrations left it.
    EXPECT_EQ(without_file->owner, "Личный");

    // A single party besides the owner is enough to count as filled, so the file stays in place
    // unread.
    exec_sql(db, "INSERT INTO party(label) VALUES ('Своя')");
    write(kFile);
    auto filled = reg::migrate_json(db, file, files::real_writer());
    ASSERT_TRUE(filled.ok()) << filled.error();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM contract"), 0);
}

TEST_F(RegistryLegacyFile, RenameFailureIsReportedOnceAndTheImportStays) {
    { std::ofstream(moved) << "earlier"; }
    write(kFile);
    auto result = reg::migrate_json(db, file, files::real_writer());
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("registry.json перенесён в базу, но не переименован: ")) << result.error();
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM contract"), 2);
    EXPECT_EQ(testing::file_bytes(moved), "earlier");  // never replaced
    // The file is still there, but the registry is now filled, so the next start skips it and the
    // error is not repeated.
    auto next = reg::migrate_json(db, file, files::real_writer());
    EXPECT_TRUE(next.ok()) << next.error();
}

TEST(RegistryEmpty, OwnerAloneIsEmptyAnythingOfTheUsersIsNot) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_TRUE(*reg::is_empty(*db));
    // Neither a card nor an account makes the registry count as filled, so the emptiness check
    // holds after both inserts.
    exec_sql(*db, "INSERT INTO card(tail, holder) VALUES ('1234', 'Я');"
                  "INSERT INTO account(folder, bank, name, kind) VALUES ('a/b', 'a', 'b', 'счёт')");
    EXPECT_TRUE(*reg::is_empty(*db));
    for (const char* sql : {"INSERT INTO alias(pattern, party) VALUES ('x', 1)",
                            "INSERT INTO contract(number, account) VALUES ('1', 'a/b')",
                            "INSERT INTO party(label) VALUES ('Другой')"}) {
        SCOPED_TRACE(sql);
        // Each statement is tried alone: the savepoint takes its row back, so the next one starts
        // from an empty registry again. ROLLBACK TO leaves the savepoint itself open, hence the
        // RELEASE after it.
        exec_sql(*db, "SAVEPOINT s");
        exec_sql(*db, sql);
        EXPECT_FALSE(*reg::is_empty(*db));
        exec_sql(*db, "ROLLBACK TO s; RELEASE s");
    }
}

TEST(RegistryImport, ImportJsonRefusesABrokenTreeBeforeAnyChange) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    const std::string before = registry_rows(*db);
    // Calls the import directly with a parsed tree, without the file handling around it. The
    // unclosed bracket must be found before anything is written, and no transaction may stay open.
    auto status = reg::import_json(*db, json::parse(R"({"owner": {"label": "Я", "aliases": ["re:["]}})"));
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().starts_with("псевдоним справочника не разобран: ")) << status.error();
    EXPECT_EQ(registry_rows(*db), before);
    EXPECT_FALSE(db->in_transaction());
}

TEST(RegistryImport, ImportedTreeReadsBackTheSame) {
    testing::TempDir dir;
    auto db = store::schema::open_rw(dir / "k.db", files::real_writer(), testing::write_key());
    ASSERT_TRUE(db.ok()) << db.error();
    // Holds only what the tables keep, in the form list() writes: an account always shows
    // "archived", while a party shows "incoming", "untracked" and "bank" only when set. Key order
    // does not matter when the objects are compared, but the order of array elements does.
    const json tree = json::parse(R"({
        "owner": {"label": "Я", "aliases": ["моё"]},
        "accounts": [{"bank": "alfa", "number": "A", "folder": "alfa/a", "name": "А", "archived": false, "aliases": ["аа"]}],
        "parties": [{"label": "Б", "aliases": ["бб", "re:б+"], "incoming": "refund"},
                    {"label": "В", "aliases": [], "untracked": true, "bank": "sber"}],
        "cards": {"1111": "Я"}
    })");
    ASSERT_TRUE(reg::import_json(*db, tree).ok());
    auto listed = reg::list(*db);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(*listed, tree);
}

}  // namespace
}  // namespace korvelin
