// Registry edits: one transaction each, refusals that change nothing, and inverses that
// put the database back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/query.hpp"
#include "store/registry_lookup.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
#include "support/db_builder.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using records::Edit;
namespace edit = records::edit;

// Runs registry edits against a small database and checks the refusal texts, the stored rows and
// the inverse edits. GoogleTest builds the fixture anew for each test, so every test starts from
// the same seed: one account with a contract, one party with an alias, an alias on the contract
// and a card. An edit goes through apply(), which gives either an error text or an Applied holding
// an optional inverse; that inverse is itself an Edit and goes back through apply(). Comparing
// dump() before and after shows whether the tables moved. The helper tests at the end need no
// database.
class EditEngine : public ::testing::Test {
protected:
    // The seed inserts no owner, yet owner() finds a party with owner = 1, so that row has to be
    // there once open() returns. The alias takes its party id by a subselect on the label, so the
    // party must be inserted first.
    EditEngine() : db_(open()) {
        testing::exec_sql(db_, R"sql(
            INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/karta', 't-bank', 'Карта', 'счёт');
            INSERT INTO contract(number, account) VALUES ('40817810000000012345', 't-bank/karta');
            INSERT INTO party(label) VALUES ('Жена');
            INSERT INTO alias(pattern, party) VALUES ('ЖЕНА ИВАНОВА', (SELECT id FROM party WHERE label = 'Жена'));
            INSERT INTO alias(pattern, contract) VALUES ('КАРТА 2345', '40817810000000012345');
            INSERT INTO card(tail, holder) VALUES ('1234', 'Жена');
        )sql");
    }

    // Runs from the constructor's initializer list, before any test body. It throws on failure
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns a connection.
    store::Connection open() {
        auto db = store::schema::open_rw(dir_ / "korvelin.db", files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        return std::move(db).value();
    }

    // Goes straight to the engine, with no transaction opened here: beginning, committing and
    // rolling back are left to the code under test.
    Result<store::undo::Applied> apply(Edit edit) { return store::undo::apply(db_, edit); }

    // The ids are looked up by label or pattern on every call, so a helper stops finding its row
    // once a test renames or deletes it. Tests that need the id later read it first.
    std::int64_t id_of(const std::string& sql) { return testing::query_int(db_, sql); }
    std::int64_t wife() { return id_of("SELECT id FROM party WHERE label = 'Жена'"); }
    std::int64_t owner() { return id_of("SELECT id FROM party WHERE owner = 1"); }
    std::int64_t wife_alias() { return id_of("SELECT id FROM alias WHERE pattern = 'ЖЕНА ИВАНОВА'"); }

    // Every row of the tables an edit may touch, each as its quoted values.
    std::vector<std::string> dump() {
        // A table left out of this list can change without any before/after comparison noticing.
        // An edit that writes to a further table needs that table added here.
        return testing::dump_tables(db_, {"account", "contract", "party", "alias", "card", "category", "category_rule"});
    }

    // Must stay declared before db_. Members are built in declaration order, and open() uses dir_
    // to form the database path; in reverse order at the end, the connection goes before the
    // directory.
    testing::TempDir dir_;
    store::Connection db_;
};

TEST_F(EditEngine, RefusalsNameTheFaultAndChangeNothing) {
    // A second party label gives the name clashes something to hit: renaming the account to it,
    // and relabelling the wife's party to it.
    testing::exec_sql(db_, "INSERT INTO party(label) VALUES ('Работа')");
    struct Case {
        Edit edit;
        std::string message;
    };
    // wife() and owner() run while this list is built. Their ids stay right for the whole loop
    // because no case may change a row. The card tails cover each way to break the rule of four
    // digits: "12a4" has the length but not the digits, "123" is too short and "12345" too long.
    const std::vector<Case> cases = {
        {{edit::RenameAccount{"t-bank/karta", "  "}}, "пустое поле: название"},
        {{edit::RenameAccount{"t-bank/nope", "Новая"}}, "t-bank/nope нет в справочнике"},
        {{edit::RenameAccount{"t-bank/karta", "Работа"}},
         "«Работа» уже сторона в справочнике — у счёта и стороны названия должны различаться"},
        {{edit::SetArchived{"t-bank/nope", true}}, "t-bank/nope нет в справочнике"},
        {{edit::AddParty{"Карта", "income"}},
         "«Карта» уже счёт в справочнике — у счёта и стороны названия должны различаться"},
        {{edit::AddParty{"Брат", "Refund"}}, "неизвестный вид входящих: Refund"},
        {{edit::AddParty{"Жена", "income"}}, "такая метка уже есть"},
        {{edit::AddParty{"\t", "income"}}, "пустое поле: метка"},
        {{edit::UpdateParty{999, "Брат", "income"}}, "стороны нет в справочнике"},
        {{edit::UpdateParty{wife(), "Работа", "income"}}, "такая метка уже есть"},
        {{edit::UpdateParty{wife(), "Карта", "income"}},
         "«Карта» уже счёт в справочнике — у счёта и стороны названия должны различаться"},
        {{edit::DeleteParty{owner()}}, "владельца удалить нельзя"},
        {{edit::DeleteParty{999}}, "стороны нет в справочнике"},
        {{edit::AddAlias{std::nullopt, std::nullopt, "ИВАН"}}, "псевдоним — либо стороны, либо договора"},
        {{edit::AddAlias{wife(), "40817810000000012345", "ИВАН"}}, "псевдоним — либо стороны, либо договора"},
        {{edit::AddAlias{wife(), std::nullopt, " "}}, "пустое поле: псевдоним"},
        {{edit::DeleteAlias{999}}, "псевдонима нет в справочнике"},
        {{edit::SetCard{"12a4", "Жена"}}, "карта — последние 4 цифры"},
        {{edit::SetCard{"123", "Жена"}}, "карта — последние 4 цифры"},
        {{edit::SetCard{"12345", "Жена"}}, "карта — последние 4 цифры"},
        {{edit::SetCard{"", "Жена"}}, "пустое поле: карта"},
        {{edit::SetCard{"5678", " "}}, "пустое поле: держатель"},
        {{edit::DeleteCard{"0000"}}, "карты нет в справочнике"},
        {{edit::AddContract{"t-bank", "40817810000000012345", std::nullopt, "Вклад"}},
         "договор уже в справочнике: счёт t-bank/karta"},
        {{edit::AddContract{"t-bank", "40817810000000099999", std::string("t-bank/nope"), ""}},
         "t-bank/nope нет в справочнике"},
        {{edit::AddContract{"t-bank", " ", std::nullopt, "Вклад"}}, "пустое поле: номер"},
        {{edit::AddContract{"t-bank", "40817810000000099999", std::nullopt, " "}}, "пустое поле: название"},
        // Written, then refused by the registry check, and rolled back.
        {{edit::AddAlias{wife(), std::nullopt, "re:(("}}, "справочник не собирается: "},
        {{edit::AddCategory{" ", "spending"}}, "пустое поле: название"},
    };
    // Taken once for all cases, so a row leaked by one refusal also fails the cases after it.
    const std::vector<std::string> before = dump();
    for (const Case& c : cases) {
        auto applied = apply(c.edit);
        ASSERT_FALSE(applied) << records::edit_to_json(c.edit);
        // Only the beginning is compared, because the registry check appends a detail whose
        // wording is not fixed here.
        EXPECT_TRUE(applied.error().starts_with(c.message)) << applied.error();
        // A message ending in ": " is an open prefix, and something must follow it. "справочник не
        // собирается: " takes this branch; "неизвестный вид входящих: Refund" does not, as its
        // detail is already part of the expected text.
        if (c.message.ends_with(": ")) {
            EXPECT_GT(applied.error().size(), c.message.size());
        }
        EXPECT_EQ(dump(), before) << records::edit_to_json(c.edit);
        // Equal tables are not enough: a transaction left open would still enclose the next case's
        // edit.
        EXPECT_FALSE(db_.in_transaction());
    }
}

// Each edit is applied, then its inverse (when it gives one); with an inverse the
// tables are back as before, without one the edit says so.
TEST_F(EditEngine, InversesRestoreEveryTable) {
    // has_inverse states whether apply() must offer an inverse; it decides if the loop goes on to
    // the undo step.
    struct Case {
        std::string name;
        Edit edit;
        bool has_inverse;
    };
    // The cases share one database and edits without an inverse stay applied, so the order
    // matters. The ids are read up front and outlive the rename to "Супруга", and later cases name
    // the account by folder, which its new name leaves alone. Deleting the wife's party comes last
    // because earlier cases need it.
    const std::vector<Case> cases = {
        {.name = "rename_account", .edit = {edit::RenameAccount{"t-bank/karta", " Зарплатная "}}, .has_inverse = false},
        {.name = "set_archived", .edit = {edit::SetArchived{"t-bank/karta", true}}, .has_inverse = false},
        {.name = "add_contract", .edit = {edit::AddContract{"t-bank", "40817810000000099999", std::nullopt, "Вклад"}},
         .has_inverse = false},
        {.name = "add_party", .edit = {edit::AddParty{"Брат", "refund"}}, .has_inverse = false},
        {.name = "update_party", .edit = {edit::UpdateParty{wife(), "Супруга", "refund"}}, .has_inverse = false},
        {.name = "add_alias", .edit = {edit::AddAlias{wife(), std::nullopt, "re:ИВАНОВА\\s+Ж"}}, .has_inverse = false},
        {.name = "delete_alias of a party", .edit = {edit::DeleteAlias{wife_alias()}}, .has_inverse = true},
        {.name = "delete_alias of a contract",
         .edit = {edit::DeleteAlias{id_of("SELECT id FROM alias WHERE contract IS NOT NULL")}}, .has_inverse = true},
        {.name = "set_card", .edit = {edit::SetCard{" 5678 ", "Личный"}}, .has_inverse = false},
        {.name = "delete_card", .edit = {edit::DeleteCard{"1234"}}, .has_inverse = true},
        {.name = "delete_party", .edit = {edit::DeleteParty{wife()}}, .has_inverse = false},
    };
    for (const Case& c : cases) {
        // Read again for each case, since the previous one may have left its change in place.
        const std::vector<std::string> before = dump();
        auto applied = apply(c.edit);
        ASSERT_TRUE(applied) << c.name << ": " << applied.error();
        // Guards against an edit that reports success and writes nothing, for which the undo
        // comparison below would pass too.
        EXPECT_NE(dump(), before) << c.name;
        // Has to be an ASSERT: the code below dereferences the inverse on the strength of
        // has_inverse.
        ASSERT_EQ(applied->inverse.has_value(), c.has_inverse) << c.name;
        if (!c.has_inverse) continue;
        auto undone = apply(*applied->inverse);
        ASSERT_TRUE(undone) << c.name << ": " << undone.error();
        // Undo goes one step deep: applying an inverse gives no further inverse, so there is no
        // redo.
        EXPECT_FALSE(undone->inverse) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
}

TEST_F(EditEngine, InversesAreTheStoredRows) {
    // Read before the delete, as the lookup by pattern finds nothing afterwards.
    const std::int64_t id = wife_alias();
    auto deleted = apply({edit::DeleteAlias{id}});
    ASSERT_TRUE(deleted) << deleted.error();
    // The inverse keeps the old id along with the party and pattern, so the alias comes back as
    // the same row and not as a new one with another id. The nullopt is the contract, which this
    // alias does not have.
    EXPECT_EQ(deleted->inverse, (Edit{edit::RestoreAlias{id, wife(), std::nullopt, "ЖЕНА ИВАНОВА"}}));
    auto card = apply({edit::DeleteCard{"1234"}});
    ASSERT_TRUE(card) << card.error();
    // A card needs no restore edit of its own: its tail identifies it, so an ordinary SetCard with
    // the old holder puts it back.
    EXPECT_EQ(card->inverse, (Edit{edit::SetCard{"1234", "Жена"}}));
}

TEST_F(EditEngine, ARestoreTellsAGoneOwnerFromATakenId) {
    const std::int64_t id = wife_alias();
    auto deleted = apply({edit::DeleteAlias{id}});
    ASSERT_TRUE(deleted) << deleted.error();
    // Copied out because the same edit is tried twice, against two different obstacles.
    const Edit restore = *deleted->inverse;

    // Another alias took the id meanwhile.
    testing::exec_sql(db_, "INSERT INTO alias(id, pattern, party) VALUES (" + std::to_string(id) + ", 'ДРУГОЙ', " +
                               std::to_string(wife()) + ")");
    // The row in the way has a different pattern, so the clash is over the id alone.
    auto taken = apply(restore);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "правило уже возвращено или занято");

    // The party itself is gone.
    testing::exec_sql(db_, "DELETE FROM alias WHERE id = " + std::to_string(id));
    // With the id free again and the party deleted, the missing party is the only thing left to
    // stop the restore, and the error must say so.
    ASSERT_TRUE(apply({edit::DeleteParty{wife()}}));
    const std::vector<std::string> before = dump();
    auto gone = apply(restore);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "правило не вернуть: то, к чему оно относилось, уже удалено");
    EXPECT_EQ(dump(), before);
}

TEST_F(EditEngine, WritesWhatTheVariantsPromise) {
    // The tail is trimmed before it is stored, so the query for '5678' finds it. This also gives
    // the wife a second card, which the count after her rename relies on.
    ASSERT_TRUE(apply({edit::SetCard{" 5678 ", "Жена"}}));
    EXPECT_EQ(testing::query_text(db_, "SELECT holder FROM card WHERE tail = '5678'"), "Жена");

    // "income" is the default and is stored as NULL; "refund" below is stored as its own text.
    ASSERT_TRUE(apply({edit::AddParty{"Брат", "income"}}));
    EXPECT_EQ(testing::query_int(db_, "SELECT incoming IS NULL FROM party WHERE label = 'Брат'"), 1);

    // Renaming a party renames the holder of its cards; the owner never takes an incoming.
    ASSERT_TRUE(apply({edit::UpdateParty{wife(), " Супруга ", "refund"}}));
    // Two cards follow the new label: 1234 from the seed and 5678 from the start of this test.
    EXPECT_EQ(testing::query_int(db_, "SELECT COUNT(*) FROM card WHERE holder = 'Супруга'"), 2);
    EXPECT_EQ(testing::query_text(db_, "SELECT incoming FROM party WHERE label = 'Супруга'"), "refund");
    // The edit succeeds although it asks for "refund"; for the owner that part is dropped and
    // incoming stays NULL.
    ASSERT_TRUE(apply({edit::UpdateParty{owner(), "Я", "refund"}}));
    EXPECT_EQ(testing::query_int(db_, "SELECT incoming IS NULL FROM party WHERE owner = 1"), 1);

    // Deleting a party takes its aliases with it.
    const std::int64_t brother = id_of("SELECT id FROM party WHERE label = 'Брат'");
    ASSERT_TRUE(apply({edit::AddAlias{brother, std::nullopt, "БРАТ"}}));
    ASSERT_TRUE(apply({edit::DeleteParty{brother}}));
    EXPECT_EQ(testing::query_int(db_, "SELECT COUNT(*) FROM alias WHERE pattern = 'БРАТ'"), 0);
}

TEST_F(EditEngine, AContractMakesItsAccountOrBringsOneBack) {
    // With no folder given, the engine makes an account under the bank: "t-bank" plus the slug of
    // "Карта «Мир»" gives "t-bank/karta-mir".
    auto first = apply({edit::AddContract{"t-bank", "40817810000000011111", std::nullopt, "Карта «Мир»"}});
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->folder, "t-bank/karta-mir");
    EXPECT_FALSE(first->inverse);
    EXPECT_EQ(testing::query_text(db_, "SELECT name FROM account WHERE folder = 't-bank/karta-mir'"), "Карта «Мир»");
    EXPECT_EQ(testing::query_text(db_, "SELECT account FROM contract WHERE number = '40817810000000011111'"),
              "t-bank/karta-mir");

    // A name of punctuation only.
    auto odd = apply({edit::AddContract{"t-bank", "40817810000000022222", std::nullopt, "«—»"}});
    // Nothing of "«—»" survives in a slug, so the fallback "account" is used.
    ASSERT_TRUE(odd) << odd.error();
    EXPECT_EQ(odd->folder, "t-bank/account");
    auto odd_again = apply({edit::AddContract{"t-bank", "40817810000000033333", std::nullopt, "!!"}});
    ASSERT_TRUE(odd_again) << odd_again.error();
    // "!!" falls back to "account" as well, and since that folder is taken the new one gets the
    // suffix -2.
    EXPECT_EQ(odd_again->folder, "t-bank/account-2");

    // A contract of an archived account brings the account back.
    ASSERT_TRUE(apply({edit::SetArchived{"t-bank/karta", true}}));
    // An existing folder is named here, so the empty name is accepted, while a new account needs
    // one. The spaces around the number are trimmed before storing.
    auto into = apply({edit::AddContract{"t-bank", " 40817810000000044444 ", std::string("t-bank/karta"), ""}});
    ASSERT_TRUE(into) << into.error();
    EXPECT_EQ(into->folder, "t-bank/karta");
    EXPECT_EQ(testing::query_int(db_, "SELECT archived FROM account WHERE folder = 't-bank/karta'"), 0);
    EXPECT_EQ(testing::query_text(db_, "SELECT account FROM contract WHERE number = '40817810000000044444'"),
              "t-bank/karta");
}

// Letters are transliterated (Щ to "sch", Ё to "e", Ж to "zh") and Ъ and Ь vanish. Runs of other
// characters become one hyphen, with none at the ends: "Вклад (Ñ)" gives "vklad". If nothing is
// left, the result is "account".
TEST(EditEngineHelpers, FolderSlugs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Карта «Мир»", "karta-mir"},
        {"  Щука  и   Ёж ", "schuka-i-ezh"},
        {"ЪЬ", "account"},
        {"Счёт USD 2", "schet-usd-2"},
        {"Вклад (Ñ)", "vklad"},
        {"", "account"},
        {"Юла-Ямщик", "yula-yamschik"},
    };
    for (const auto& [name, slug] : cases) EXPECT_EQ(store::registry::folder_slug(name), slug) << name;
}

TEST(EditEngineHelpers, RequiredTextAndIncoming) {
    // Trimming covers Unicode spaces too: a no-break space here, an em space in the next check.
    // The second argument is the field name that goes into the error.
    EXPECT_EQ(*store::undo::required_text("\u00a0 Имя \n", "метка"), "Имя");
    EXPECT_EQ(store::undo::required_text(" \u2003 ", "правило").error(), "пустое поле: правило");
    // Success with an empty optional, not a failure: this is how the default kind reaches the
    // column as NULL.
    EXPECT_EQ(*store::undo::parse_incoming("income"), std::nullopt);
    EXPECT_EQ(*store::undo::parse_incoming("refund"), "refund");
    // The value is not trimmed, so " refund" is refused and quoted as given, which is why the
    // message has two spaces after the colon.
    EXPECT_EQ(store::undo::parse_incoming(" refund").error(), "неизвестный вид входящих:  refund");
}

// The explanations go by the kind of failure the error keeps; an error of another kind,
// or a text that only names a constraint, is passed on as it is.
TEST_F(EditEngine, RefusalsAreExplainedByTheirKind) {
    // A real uniqueness failure from the database, because the explainers look at the kind kept in
    // the failure and not at its words.
    const Status taken = db_.execute("INSERT INTO party(label) VALUES ('Жена')");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(store::undo::explain_label_unique(taken.failure()).message, "такая метка уже есть");
    // The same failure reads differently by context: for a restore, a taken value means the row is
    // back already or its place is occupied. The first argument opens the sentence.
    EXPECT_EQ(store::undo::explain_restore("категорию", taken.failure()).message,
              "категорию уже возвращено или занято");
    EXPECT_EQ(store::undo::explain_alias_check(taken.failure()).message, taken.error());
    // The same text wrapped by fail() has lost its constraint kind, so it comes back unchanged.
    EXPECT_EQ(store::undo::explain_label_unique(fail(taken.error())).message, taken.error());
    EXPECT_EQ(store::undo::explain_label_unique(fail("база: database is locked")).message, "база: database is locked");

    // An alias with neither party nor contract breaks the table's check, a different kind from the
    // uniqueness failure above. Only the alias explainer translates it; the restore explainer
    // passes it through.
    const Status neither = db_.execute("INSERT INTO alias(pattern) VALUES ('x')");
    ASSERT_FALSE(neither.ok());
    EXPECT_EQ(store::undo::explain_alias_check(neither.failure()).message, "псевдоним — либо стороны, либо договора");
    EXPECT_EQ(store::undo::explain_restore("правило", neither.failure()).message, neither.error());
}

}  // namespace
}  // namespace korvelin
