// Category edits through the edit engine: refusals that write nothing, the cascade of
// a deletion, and inverses that put every table back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "store/category.hpp"
#include "store/query.hpp"
#include "store/undo.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using records::Edit;
namespace edit = records::edit;
using testing::TestLedger;

constexpr const char* kCard = "40817810000000012345";

using testing::january;

// Runs each test on a fresh ledger. Edits go through store::undo::apply, and their effect is read
// back with plain SQL or by comparing dumps taken before and after.
class CategoryStore : public ::testing::Test {
protected:
    // ПЯТЕРОЧКА is the one operation left without a manual choice, so tests can use it as an
    // unpicked one. Кино has everything that can hang on a category: two rules, a party and three
    // choices. Сосед has no category, which lets tests set one and see the change.
    CategoryStore() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.op(kCard, january(2), -50000, "КИНОМАКС ЗАЛ 1");
        ledger.op(kCard, january(3), -60000, "КИНОМАКС ЗАЛ 2");
        ledger.op(kCard, january(4), -70000, "КАРО ФИЛЬМ");
        ledger.op(kCard, january(5), -80000, "ПЯТЕРОЧКА");
        ledger.category("Кино", "spending").rule("Кино", "КИНОМАКС").rule("Кино", "re:КАРО");
        ledger.party("Кинотеатр", {.category = "Кино"}).party("Сосед");
        ledger.manual("КИНОМАКС ЗАЛ 1", "Кино").manual("КИНОМАКС ЗАЛ 2", "Кино").manual("КАРО ФИЛЬМ", "Кино");
        ledger.flush();
    }

    Result<store::undo::Applied> apply(const Edit& e) { return store::undo::apply(ledger.db(), e); }
    // Throws where a test would assert, because gtest's ASSERT macros need a function returning
    // void. The exception still fails the test, and an edit without an inverse counts as a failure
    // here.
    Edit applied_inverse(const Edit& e) {
        auto done = apply(e);
        if (!done) throw std::runtime_error(done.error());
        if (!done->inverse) throw std::runtime_error("нет обратной правки");
        return *done->inverse;
    }

    // Returns the single integer a query gives. The helpers below paste their argument straight
    // into the SQL text, so a name, label or pattern with a single quote in it would break the
    // statement.
    std::int64_t id_of(const std::string& sql) { return testing::query_int(ledger.db(), sql); }
    std::int64_t category(std::string_view name) {
        return id_of("SELECT id FROM category WHERE name = '" + std::string(name) + "'");
    }
    std::int64_t party(std::string_view label) {
        return id_of("SELECT id FROM party WHERE label = '" + std::string(label) + "'");
    }
    // Searches by pattern alone, so the answer is definite only while a single category holds that
    // pattern.
    std::int64_t rule(std::string_view pattern) {
        return id_of("SELECT id FROM category_rule WHERE pattern = '" + std::string(pattern) + "'");
    }
    std::int64_t count(const std::string& sql) { return id_of(sql); }

    // Comparing two dumps shows changes in these five tables and nowhere else. A test about an
    // edit that writes to another table has to query that table itself.
    std::vector<std::string> dump() {
        return testing::dump_tables(ledger.db(), {"category", "category_rule", "op_category", "party", "proposal"});
    }

    TestLedger ledger;
};

// Each case is refused for one named reason, and the message must say which. Id 999 stands for a
// row that does not exist.
TEST_F(CategoryStore, RefusalsNameTheFaultAndWriteNothing) {
    const std::int64_t kino = category("Кино");
    const std::int64_t salary = id_of("SELECT id FROM category WHERE code = 'salary'");
    // The owner party exists, yet setting its category is answered as if it were not in the
    // directory, while SetSource gives it a message of its own.
    const std::int64_t owner = id_of("SELECT id FROM party WHERE owner = 1");
    const std::int64_t op = ledger.op_id("ПЯТЕРОЧКА");
    struct Case {
        Edit edit;
        std::string message;
    };
    // Names and patterns are trimmed before they are checked: " Кино " collides with Кино although
    // its kind differs, and a lone no-break space counts as empty. Kinds are compared exactly, so
    // "Spending" is unknown. A pattern must not be able to match empty text, which is why
    // "re:(КИНО)?" is refused.
    const std::vector<Case> cases = {
        {{edit::AddCategory{"Кино", "spending"}}, "такая категория уже есть"},
        {{edit::AddCategory{" Кино ", "income"}}, "такая категория уже есть"},
        {{edit::AddCategory{"Новая", "Spending"}}, "неизвестный вид категории: Spending"},
        {{edit::AddCategory{"\u00a0", "spending"}}, "пустое поле: название"},
        {{edit::UpdateCategory{kino, "Зарплата", "spending"}}, "такая категория уже есть"},
        {{edit::UpdateCategory{999, "Кино 2", "spending"}}, "категории нет в справочнике"},
        {{edit::UpdateCategory{kino, "Кино", "кино"}}, "неизвестный вид категории: кино"},
        // Even with the name unchanged.
        {{edit::UpdateCategory{salary, "Зарплата", "outside"}}, "вид системной категории не меняется"},
        {{edit::DeleteCategory{salary}}, "системную категорию удалить нельзя — её можно переименовать"},
        {{edit::DeleteCategory{999}}, "категории нет в справочнике"},
        {{edit::AddCategoryRule{kino, "re:(КИНО)?"}}, "шаблон может совпасть с пустым текстом"},
        {{edit::AddCategoryRule{999, "КИНО"}}, "категории нет в справочнике"},
        // The category is checked before the pattern.
        {{edit::AddCategoryRule{999, "mcc:54a1"}}, "категории нет в справочнике"},
        {{edit::AddCategoryRule{kino, "mcc:54a1"}}, "mcc: — четыре цифры, например mcc:5411"},
        {{edit::AddCategoryRule{kino, "re:(("}}, "правило категории не разобран"},
        {{edit::AddCategoryRule{kino, " "}}, "пустое поле: правило"},
        {{edit::DeleteCategoryRule{999}}, "правила нет в справочнике"},
        {{edit::SetPartyCategory{999, kino}}, "стороны нет в справочнике"},
        {{edit::SetPartyCategory{owner, kino}}, "стороны нет в справочнике"},
        {{edit::SetPartyCategory{owner, std::nullopt}}, "стороны нет в справочнике"},
        {{edit::SetPartyCategory{party("Сосед"), 999}}, "категории нет в справочнике"},
        {{edit::SetOpCategory{999, kino}}, "операции нет в базе"},
        {{edit::SetOpCategory{999, std::nullopt}}, "операции нет в базе"},
        {{edit::SetOpCategory{op, 999}}, "категории нет в справочнике"},
        {{edit::SetSource{999, true, "5"}}, "стороны нет в справочнике"},
        {{edit::SetSource{owner, true, "5"}}, "свои переводы не распределяются"},
        {{edit::SetSource{party("Сосед"), true, "5, 32"}}, "день выплаты 1–31: 32"},
    };
    // Taken once for all cases. A refusal that wrote something would fail its own comparison and
    // every later one too, so the first failure reported is the one to look at.
    const std::vector<std::string> before = dump();
    for (const Case& c : cases) {
        auto applied = apply(c.edit);
        ASSERT_FALSE(applied) << records::edit_to_json(c.edit);
        // Only the start is compared, which leaves room for details after it, such as what was
        // wrong with a regular expression.
        EXPECT_TRUE(applied.error().starts_with(c.message)) << records::edit_to_json(c.edit) << ": " << applied.error();
        EXPECT_EQ(dump(), before) << records::edit_to_json(c.edit);
        // A refusal must also end its transaction, or the next edit on this connection would start
        // inside the old one.
        EXPECT_FALSE(ledger.db().in_transaction());
    }
}

// A rule saved again (its answer lost, a double click) is answered as saved: the undo of
// the rule it already is, and nothing written.
TEST_F(CategoryStore, ARuleSavedAgainIsAnsweredAsSavedAndWritesNothing) {
    const std::vector<std::string> before = dump();
    // The second spelling differs only in the blanks around it. It must be trimmed before the
    // search for an existing rule, or it would be stored as a second one.
    for (const char* pattern : {"КИНОМАКС", "  КИНОМАКС\t"}) {
        // The inverse names the id of the rule already there, so undoing the repeated save deletes
        // that rule and not some copy of it.
        EXPECT_EQ(applied_inverse({edit::AddCategoryRule{category("Кино"), pattern}}),
                  (Edit{edit::DeleteCategoryRule{rule("КИНОМАКС")}}))
            << pattern;
        EXPECT_EQ(dump(), before) << pattern;
    }
}

TEST_F(CategoryStore, NamesCompareExactlyAndNewCategoriesGoLast) {
    // Read before the insert; afterwards the maximum would already include the new row.
    const std::int64_t last = id_of("SELECT MAX(position) FROM category");
    // Accepted beside the existing Кино because letter case counts. The blanks do not: the lookup
    // below finds the row under "кино".
    auto added = apply({edit::AddCategory{" кино ", "income"}});
    ASSERT_TRUE(added) << added.error();
    const std::int64_t id = category("кино");
    // The inverse carries the id the database gave to the new row, which is known only once the
    // edit has been applied.
    EXPECT_EQ(added->inverse, (Edit{edit::DeleteCategory{id}}));
    EXPECT_EQ(id_of("SELECT position FROM category WHERE id = " + std::to_string(id)), last + 1);
    EXPECT_EQ(testing::query_text(ledger.db(), "SELECT kind FROM category WHERE id = " + std::to_string(id)), "income");
    // An added category has no code. Having one is what marks a system category, whose kind is
    // fixed and which cannot be deleted.
    EXPECT_EQ(id_of("SELECT code IS NULL FROM category WHERE id = " + std::to_string(id)), 1);
}

TEST_F(CategoryStore, SystemCategoriesRenameButKeepTheirKind) {
    const std::int64_t salary = id_of("SELECT id FROM category WHERE code = 'salary'");
    // The kind passed is the one salary already has. Any other is refused, even when the name
    // stays the same.
    ASSERT_TRUE(apply({edit::UpdateCategory{salary, "Оклад", "income"}}));
    EXPECT_EQ(testing::query_text(ledger.db(), "SELECT name FROM category WHERE code = 'salary'"), "Оклад");

    // A user category changes side freely.
    const std::int64_t kino = category("Кино");
    auto updated = apply({edit::UpdateCategory{kino, "Кино", "income"}});
    ASSERT_TRUE(updated) << updated.error();
    // An update offers no undo, so its caller must be ready for an empty inverse.
    EXPECT_FALSE(updated->inverse);
    EXPECT_EQ(testing::query_text(ledger.db(), "SELECT kind FROM category WHERE name = 'Кино'"), "income");
}

TEST_F(CategoryStore, DeletionCascades) {
    const std::int64_t kino = category("Кино");
    // Adds a proposal for the category, without which the empty proposal table checked below would
    // prove nothing.
    ledger.rule_proposal("Кино", "КАРО ФИЛЬМ");
    ASSERT_TRUE(apply({edit::DeleteCategory{kino}}));
    const std::string id = std::to_string(kino);
    EXPECT_EQ(count("SELECT COUNT(*) FROM category WHERE id = " + id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM category_rule WHERE category = " + id), 0);
    // The whole table may be counted because all three manual choices of the fixture belong to
    // Кино.
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_category"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM proposal"), 0);
    // A party outlives its category: the link becomes NULL and the row stays, as the next check
    // confirms.
    EXPECT_EQ(count("SELECT category IS NULL FROM party WHERE label = 'Кинотеатр'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM party WHERE label = 'Кинотеатр'"), 1);
}

TEST_F(CategoryStore, RulesPartiesAndManualChoices) {
    const std::int64_t kino = category("Кино");
    ASSERT_TRUE(apply({edit::AddCategory{"Еда", "spending"}}));
    const std::int64_t food = category("Еда");

    // A merchant-code rule is stored as typed; the same text in another category is another rule.
    ASSERT_TRUE(apply({edit::AddCategoryRule{kino, "mcc:7832"}}));
    // The blanks are trimmed before storing, so both rows hold exactly 'mcc:7832' and the count is
    // 2. A pattern is therefore unique within its category, not across the table.
    auto second = apply({edit::AddCategoryRule{food, " mcc:7832 "}});
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(count("SELECT COUNT(*) FROM category_rule WHERE pattern = 'mcc:7832'"), 2);
    // Letter case makes another rule too.
    ASSERT_TRUE(apply({edit::AddCategoryRule{kino, "киномакс"}}));

    // A party's category is set and cleared.
    const std::int64_t neighbour = party("Сосед");
    ASSERT_TRUE(apply({edit::SetPartyCategory{neighbour, food}}));
    EXPECT_EQ(count("SELECT category FROM party WHERE label = 'Сосед'"), food);
    ASSERT_TRUE(apply({edit::SetPartyCategory{neighbour, std::nullopt}}));
    EXPECT_EQ(count("SELECT category IS NULL FROM party WHERE label = 'Сосед'"), 1);

    // Twice on one operation keeps one row with the second category; clearing twice is fine.
    const std::int64_t op = ledger.op_id("ПЯТЕРОЧКА");
    // An edit names the operation by id, while op_category stores its fp, so the rows are looked
    // up by that.
    const std::string fp = ledger.fp("ПЯТЕРОЧКА");
    ASSERT_TRUE(apply({edit::SetOpCategory{op, kino}}));
    ASSERT_TRUE(apply({edit::SetOpCategory{op, food}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_category WHERE fp = '" + fp + "'"), 1);
    EXPECT_EQ(count("SELECT category FROM op_category WHERE fp = '" + fp + "'"), food);
    // The first call removes the row and the second finds nothing to remove. Both succeed, since
    // the requested state holds either way.
    ASSERT_TRUE(apply({edit::SetOpCategory{op, std::nullopt}}));
    ASSERT_TRUE(apply({edit::SetOpCategory{op, std::nullopt}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_category WHERE fp = '" + fp + "'"), 0);
}

// The stores write inside the caller's transaction and leave the ending to it.
TEST_F(CategoryStore, StoresNeitherBeginNorCommit) {
    const std::vector<std::string> before = dump();
    {
        // The store functions are called directly here, not through the edit engine, so the test
        // owns the transaction.
        auto tx = testing::must(store::Transaction::begin(ledger.db()));
        ASSERT_TRUE(store::category::add(ledger.db(), "Театр", "spending"));
        // Takes the id of the category just added, so it must directly follow add: another insert
        // in between would change last_insert_rowid.
        ASSERT_TRUE(store::category::add_rule(ledger.db(), ledger.db().last_insert_rowid(), "ТЕАТР"));
        ASSERT_TRUE(store::category::remove(ledger.db(), category("Кино")));
        // Checked after all three calls: a commit or rollback in one of them would have closed the
        // transaction.
        EXPECT_TRUE(ledger.db().in_transaction());
    }  // dropped uncommitted
    // Leaving the block rolled everything back, including the removal of Кино. That is also why
    // the insert below finds the name taken.
    EXPECT_EQ(dump(), before);
    // Plain SQL goes past the store's own check and reaches the UNIQUE constraint. The kind
    // differs on purpose, as the name alone decides.
    const Status taken = ledger.db().execute("INSERT INTO category(name, kind) VALUES ('Кино', 'income')");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(store::category::map_unique(taken.failure()).message, "такая категория уже есть");
    // map_unique translates only a uniqueness failure it knows; other errors keep their text, so a
    // disk fault is not reported as a duplicate.
    EXPECT_EQ(store::category::map_unique(fail("база: disk I/O error")).message, "база: disk I/O error");
}

TEST_F(CategoryStore, DeletedCategoryComesBackWithItsIdsAndStatuses) {
    const std::int64_t kino = category("Кино");
    const std::int64_t proposal = ledger.rule_proposal("Кино", "КАРО", "похоже на кино");
    // Rejected before the deletion, so the restore has to bring back a status other than the one a
    // new proposal starts with.
    ASSERT_TRUE(apply({edit::RejectProposal{proposal}}));
    const std::vector<std::string> before = dump();
    const std::int64_t position = id_of("SELECT position FROM category WHERE id = " + std::to_string(kino));
    // Rule ids are looked up now because the deletion removes the rows they come from.
    const std::vector<records::CategoryRuleRow> rules = {{rule("КИНОМАКС"), "КИНОМАКС"}, {rule("re:КАРО"), "re:КАРО"}};

    const Edit restore = applied_inverse({edit::DeleteCategory{kino}});
    // std::get throws if the inverse is any other kind of edit, which fails the test.
    const auto& deleted = std::get<edit::RestoreCategory>(restore.value).category;
    EXPECT_EQ(deleted.id, kino);
    EXPECT_EQ(deleted.name, "Кино");
    EXPECT_EQ(deleted.kind, "spending");
    EXPECT_EQ(deleted.position, position);
    EXPECT_EQ(deleted.rules, rules);
    EXPECT_EQ(deleted.ops.size(), 3u);
    // Parties are kept as ids only: they survive the deletion, so undo just has to point them back
    // at the category. Rules and proposals are deleted and must be carried whole.
    EXPECT_EQ(deleted.parties, std::vector<std::int64_t>{party("Кинотеатр")});
    ASSERT_EQ(deleted.proposals.size(), 1u);
    EXPECT_EQ(deleted.proposals[0],
              (records::ProposalRow{proposal, "2024-01-01", "КАРО", std::nullopt, std::nullopt, "похоже на кино",
                                    "rejected"}));

    // The payload survives the trip through the interface.
    auto decoded = records::edit_from_json(R"({"edit":)" + records::edit_to_json(restore) + "}");
    ASSERT_TRUE(decoded) << decoded.error();
    auto restored = apply(*decoded);
    ASSERT_TRUE(restored) << restored.error();
    // Undoing a deletion gives no inverse of its own, so the chain ends here.
    EXPECT_FALSE(restored->inverse);
    EXPECT_EQ(dump(), before);
}

// A saved restore can be applied long after the deletion. It must not overwrite choices made
// since, and it must fail as a whole when the category itself cannot return.
TEST_F(CategoryStore, RestoreKeepsWhatChangedSinceAndRefusesATakenName) {
    // Made before the delete, so that it does not take the freed id.
    ASSERT_TRUE(apply({edit::AddCategory{"Досуг", "spending"}}));
    const std::int64_t leisure = category("Досуг");
    const std::int64_t kino = category("Кино");
    const Edit restore = applied_inverse({edit::DeleteCategory{kino}});

    // Given elsewhere meanwhile: the operation and the party keep their new category.
    ASSERT_TRUE(apply({edit::SetOpCategory{ledger.op_id("КАРО ФИЛЬМ"), leisure}}));
    ASSERT_TRUE(apply({edit::SetPartyCategory{party("Кинотеатр"), leisure}}));

    // A new category took the old name: nothing comes back.
    ASSERT_TRUE(apply({edit::AddCategory{"Кино", "spending"}}));
    // Taken after the newcomer is added, so it is the state the refused restore has to leave
    // alone.
    const std::vector<std::string> taken = dump();
    auto refused = apply(restore);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "категорию уже возвращено или занято");
    EXPECT_EQ(dump(), taken);

    // Deleting the newcomer frees the name. The same restore value is then applied again: a
    // refusal does not use it up.
    ASSERT_TRUE(apply({edit::DeleteCategory{category("Кино")}}));
    auto restored = apply(restore);
    ASSERT_TRUE(restored) << restored.error();
    // The category is back under its old id with two of its three choices, since КАРО ФИЛЬМ was
    // given to Досуг in the meantime.
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_category WHERE category = " + std::to_string(kino)), 2);
    EXPECT_EQ(count("SELECT category FROM op_category WHERE fp = '" + ledger.fp("КАРО ФИЛЬМ") + "'"), leisure);
    EXPECT_EQ(count("SELECT category FROM party WHERE label = 'Кинотеатр'"), leisure);
}

TEST_F(CategoryStore, ARuleRestoreTellsAGoneCategoryFromATakenId) {
    const std::int64_t kino = category("Кино");
    const std::int64_t id = rule("КИНОМАКС");
    const Edit restore = applied_inverse({edit::DeleteCategoryRule{id}});
    // The inverse holds the id, the category and the pattern, all that is needed to put the same
    // row back.
    EXPECT_EQ(restore, (Edit{edit::RestoreCategoryRule{id, kino, "КИНОМАКС"}}));

    // Written in SQL because an edit cannot choose the id of the rule it adds. The pattern is
    // different, so only the taken id can cause the refusal.
    testing::exec_sql(ledger.db(), "INSERT INTO category_rule(id, category, pattern) VALUES (" + std::to_string(id) +
                                       ", " + std::to_string(kino) + ", 'ДРУГОЕ')");
    auto taken = apply(restore);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "правило уже возвращено или занято");

    // Frees the id again, which leaves the missing category as the sole reason for the second
    // refusal.
    testing::exec_sql(ledger.db(), "DELETE FROM category_rule WHERE pattern = 'ДРУГОЕ'");
    ASSERT_TRUE(apply({edit::DeleteCategory{kino}}));
    // Taken after the category is gone; the failed restore must add no rule without a category.
    const std::vector<std::string> before = dump();
    auto gone = apply(restore);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "правило не вернуть: то, к чему оно относилось, уже удалено");
    EXPECT_EQ(dump(), before);
}

// Each edit changes the tables; its inverse, when it has one, puts every row back.
TEST_F(CategoryStore, InversesRestoreEveryTable) {
    const std::int64_t kino = category("Кино");
    const std::int64_t other = id_of("SELECT id FROM category WHERE code = 'other'");
    const std::int64_t op = ledger.op_id("ПЯТЕРОЧКА");
    const std::int64_t rule_proposal = ledger.rule_proposal("Кино", "re:ФИЛЬМ");
    // This pattern is already a rule of Кино. Applying the proposal must still change something,
    // and its undo must leave the older rule in place, because the dump before the edit contains
    // it.
    const std::int64_t known_rule_proposal = ledger.rule_proposal("Кино", "КИНОМАКС");
    const std::int64_t op_proposal = ledger.op_proposal("Прочее", "ПЯТЕРОЧКА");
    // КАРО ФИЛЬМ already has the manual choice Кино. Applying this proposal replaces it, so the
    // inverse has to bring back the earlier choice and not merely clear the new one.
    const std::int64_t moved_proposal = ledger.op_proposal("Прочее", "КАРО ФИЛЬМ");
    struct Case {
        std::string name;
        Edit edit;
        bool has_inverse;
    };
    // Order matters. Edits with an inverse come first, and each leaves the tables as it found
    // them, so kino, the rule ids and the proposal ids stay valid for the next case. Edits without
    // one come last because their changes stay. The final case rejects rule_proposal, which was
    // applied and undone earlier.
    const std::vector<Case> cases = {
        {.name = "add_category", .edit = {edit::AddCategory{"Театр", "spending"}}, .has_inverse = true},
        {.name = "delete_category", .edit = {edit::DeleteCategory{kino}}, .has_inverse = true},
        {.name = "add_category_rule", .edit = {edit::AddCategoryRule{kino, "mcc:7832"}}, .has_inverse = true},
        {.name = "delete_category_rule", .edit = {edit::DeleteCategoryRule{rule("re:КАРО")}}, .has_inverse = true},
        {.name = "apply_proposal of a new rule", .edit = {edit::ApplyProposal{rule_proposal}}, .has_inverse = true},
        {.name = "apply_proposal of a known rule", .edit = {edit::ApplyProposal{known_rule_proposal}},
         .has_inverse = true},
        {.name = "apply_proposal for an unpicked operation", .edit = {edit::ApplyProposal{op_proposal}},
         .has_inverse = true},
        {.name = "apply_proposal for a picked operation", .edit = {edit::ApplyProposal{moved_proposal}},
         .has_inverse = true},
        {.name = "update_category", .edit = {edit::UpdateCategory{kino, "Фильмы", "outside"}}, .has_inverse = false},
        {.name = "set_party_category", .edit = {edit::SetPartyCategory{party("Сосед"), kino}}, .has_inverse = false},
        {.name = "set_op_category", .edit = {edit::SetOpCategory{op, other}}, .has_inverse = false},
        {.name = "set_source", .edit = {edit::SetSource{party("Сосед"), true, "5, 20"}}, .has_inverse = false},
        {.name = "reject_proposal", .edit = {edit::RejectProposal{rule_proposal}}, .has_inverse = false},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, as the ones without an inverse leave their changes behind.
        const std::vector<std::string> before = dump();
        auto applied = apply(c.edit);
        ASSERT_TRUE(applied) << c.name << ": " << applied.error();
        // Without this check an edit that did nothing would pass, its undo trivially matching the
        // earlier dump.
        EXPECT_NE(dump(), before) << c.name;
        // Asserted because the inverse is dereferenced below.
        ASSERT_EQ(applied->inverse.has_value(), c.has_inverse) << c.name;
        if (!c.has_inverse) continue;
        auto undone = apply(*applied->inverse);
        ASSERT_TRUE(undone) << c.name << ": " << undone.error();
        EXPECT_EQ(dump(), before) << c.name;
    }
}

}  // namespace
}  // namespace korvelin
