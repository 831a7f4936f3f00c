// The agent's category proposals: listing, counting, and apply, undo and reject
// through the edit engine for both shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "store/proposal.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using records::Edit;
namespace edit = records::edit;
using store::proposal::OperationTarget;
using testing::TestLedger;

// Both seeded operations are booked under this number, which the fixture also gives to the account
// in folder t-bank/karta. That is why an operation proposal is later expected to carry that folder
// as its account.
constexpr const char* kCard = "40817810000000012345";

// GoogleTest builds a new fixture for each test, so ids and statuses never carry over between
// them. The seed covers both situations a proposal can meet: "Досуг" already owns the rule
// "КИНОМАКС", while "Кино" has no rule at all, and neither operation has a category picked by
// hand.
class Proposals : public ::testing::Test {
protected:
    Proposals() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.op(kCard, day::from_ymd(2024, 1, 2), -50000, "КИНОМАКС ЗАЛ 1");
        ledger.op(kCard, day::from_ymd(2024, 1, 3), -80000, "ПЯТЕРОЧКА");
        ledger.category("Кино", "spending").category("Досуг", "spending").rule("Досуг", "КИНОМАКС");
        // The helpers below query ledger.db() directly, so the seeding ends with a flush before a
        // test body runs.
        ledger.flush();
    }

    Result<store::undo::Applied> apply(const Edit& e) { return store::undo::apply(ledger.db(), e); }
    std::int64_t number(const std::string& sql) { return testing::query_int(ledger.db(), sql); }
    // Looks the id up by name so that the tests need not assume an insertion order. The name goes
    // into the SQL text as it is, so it must not contain a single quote.
    std::int64_t category(std::string_view name) {
        return number("SELECT id FROM category WHERE name = '" + std::string(name) + "'");
    }
    std::string status(std::int64_t id) {
        return testing::query_text(ledger.db(), "SELECT status FROM proposal WHERE id = " + std::to_string(id));
    }
    std::int64_t rules(std::string_view pattern) {
        return number("SELECT COUNT(*) FROM category_rule WHERE pattern = '" + std::string(pattern) + "'");
    }
    // The scalar subquery gives NULL when the fingerprint has no op_category row, and COALESCE
    // turns that into ''. The outer SELECT therefore returns one row in either case, and "no
    // choice" can be compared with an empty string.
    std::string picked(std::string_view description) {
        return testing::query_text(ledger.db(), "SELECT COALESCE((SELECT c.name FROM op_category o JOIN category c ON "
                                                "c.id = o.category WHERE o.fp = '" +
                                                    ledger.fp(description) + "'), '')");
    }
    // Covers the tables these edits are checked against, so comparing two dumps shows that an undo
    // restored everything, or that a refused edit wrote nothing, without naming single columns.
    std::vector<std::string> dump() {
        return testing::dump_tables(ledger.db(), {"category", "category_rule", "op_category", "proposal"});
    }
    // Applies the proposal and returns its undo edit.
    Edit applied(std::int64_t id) {
        // Failures throw instead of using ASSERT_*, because those macros can only be used in
        // functions returning void. GoogleTest reports the exception as a failure of the calling
        // test.
        auto done = apply({edit::ApplyProposal{id}});
        if (!done) throw std::runtime_error(done.error());
        if (!done->inverse) throw std::runtime_error("нет обратной правки");
        return *done->inverse;
    }
    // A pending row with an account but no fingerprint: the table lets it in.
    std::int64_t damaged() {
        testing::exec_sql(ledger.db(), "INSERT INTO proposal(created, category, account) VALUES ('2024-02-01', " +
                                           std::to_string(category("Кино")) + ", 't-bank/karta')");
        // Has to be read straight after the insert: it reports the latest insert on this
        // connection, so another insert in between would change the answer.
        return ledger.db().last_insert_rowid();
    }

    TestLedger ledger;
};

TEST_F(Proposals, ANewRuleIsAddedAndUndoRemovesIt) {
    const std::int64_t id = ledger.rule_proposal("Кино", "re:КИНО", "слово кино");
    const std::vector<std::string> before = dump();
    const Edit undo = applied(id);
    // The flag is true because this apply inserted the rule itself, which tells the undo to delete
    // it again. The last field is the former category of an operation and stays empty for a rule.
    EXPECT_EQ(undo, (Edit{edit::UnapplyProposal{id, true, std::nullopt}}));
    EXPECT_EQ(status(id), "applied");
    EXPECT_EQ(number("SELECT category FROM category_rule WHERE pattern = 're:КИНО'"), category("Кино"));

    auto undone = apply(undo);
    ASSERT_TRUE(undone) << undone.error();
    // An undo carries no inverse of its own, so there is no redo through this path.
    EXPECT_FALSE(undone->inverse);
    EXPECT_EQ(dump(), before);

    // Possible only because the undo made the proposal pending again; a proposal that is still
    // applied refuses a reject, as RepeatsAreRefused shows.
    auto rejected = apply({edit::RejectProposal{id}});
    ASSERT_TRUE(rejected) << rejected.error();
    EXPECT_FALSE(rejected->inverse);
    EXPECT_EQ(status(id), "rejected");
    EXPECT_EQ(rules("re:КИНО"), 0);
}

// The fixture already holds exactly this pattern for "Досуг", so apply has nothing to insert and
// records false. With true, the undo would delete a rule that was there before the proposal.
TEST_F(Proposals, AnExistingRuleIsLeftInPlace) {
    const std::int64_t id = ledger.rule_proposal("Досуг", "КИНОМАКС");
    const Edit undo = applied(id);
    EXPECT_EQ(undo, (Edit{edit::UnapplyProposal{id, false, std::nullopt}}));
    EXPECT_EQ(rules("КИНОМАКС"), 1);
    ASSERT_TRUE(apply(undo));
    EXPECT_EQ(status(id), "new");
    EXPECT_EQ(rules("КИНОМАКС"), 1);
}

TEST_F(Proposals, UndoAfterTheRuleWasDeletedStillReturnsTheProposal) {
    const std::int64_t id = ledger.rule_proposal("Кино", "re:КИНО");
    const Edit undo = applied(id);
    const std::int64_t rule = number("SELECT id FROM category_rule WHERE pattern = 're:КИНО'");
    // The undo edit still says true, but its rule is now gone. A missing rule must not block the
    // undo, otherwise the proposal would stay applied for good.
    ASSERT_TRUE(apply({edit::DeleteCategoryRule{rule}}));
    auto undone = apply(undo);
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ(status(id), "new");
    // The fixture's own rule has a different pattern and must survive the undo.
    EXPECT_EQ(rules("КИНОМАКС"), 1);
}

TEST_F(Proposals, AnOperationGetsItsCategoryAndUndoPutsTheFormerBack) {
    // No choice before: undo removes the one the apply wrote.
    const std::int64_t fresh = ledger.op_proposal("Кино", "ПЯТЕРОЧКА");
    const std::vector<std::string> before = dump();
    const Edit undo_fresh = applied(fresh);
    // The empty former category means the operation had no choice before, so the undo removes the
    // op_category row instead of rewriting it; the dump comparison below confirms that no row is
    // left behind.
    EXPECT_EQ(undo_fresh, (Edit{edit::UnapplyProposal{fresh, false, std::nullopt}}));
    EXPECT_EQ(picked("ПЯТЕРОЧКА"), "Кино");
    ASSERT_TRUE(apply(undo_fresh));
    EXPECT_EQ(dump(), before);

    // Another choice before: undo writes it back.
    ledger.manual("КИНОМАКС ЗАЛ 1", "Досуг");
    const std::int64_t moved = ledger.op_proposal("Кино", "КИНОМАКС ЗАЛ 1");
    const Edit undo_moved = applied(moved);
    // The former category travels inside the undo edit as an id, because apply overwrites the only
    // op_category value the operation had.
    EXPECT_EQ(undo_moved, (Edit{edit::UnapplyProposal{moved, false, category("Досуг")}}));
    EXPECT_EQ(picked("КИНОМАКС ЗАЛ 1"), "Кино");
    ASSERT_TRUE(apply(undo_moved));
    EXPECT_EQ(picked("КИНОМАКС ЗАЛ 1"), "Досуг");
    EXPECT_EQ(status(moved), "new");

    // Rejecting an operation proposal changes only its status.
    ASSERT_TRUE(apply({edit::RejectProposal{fresh}}));
    // The first proposal is rejectable here since its apply was undone above, which also left the
    // operation without a category.
    EXPECT_EQ(status(fresh), "rejected");
    EXPECT_EQ(picked("ПЯТЕРОЧКА"), "");
}

TEST_F(Proposals, AFormerCategoryDeletedSinceKeepsTheProposalApplied) {
    ledger.manual("КИНОМАКС ЗАЛ 1", "Досуг");
    const std::int64_t id = ledger.op_proposal("Кино", "КИНОМАКС ЗАЛ 1");
    const Edit undo = applied(id);
    // The operation is under "Кино" by now, so "Досуг" is referred to only by the id held in the
    // undo edit.
    ASSERT_TRUE(apply({edit::DeleteCategory{category("Досуг")}}));
    // Taken after the deletion, so the comparison at the end measures the refused undo alone. The
    // undo is all or nothing: with no category to write back, the status stays applied too.
    const std::vector<std::string> before = dump();
    auto refused = apply(undo);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "прежней категории операции уже нет");
    EXPECT_EQ(status(id), "applied");
    EXPECT_EQ(dump(), before);
}

TEST_F(Proposals, AFingerprintWithoutAnOperationIsStillWritten) {
    // No operation of the ledger is given the fingerprint 'abc'. Apply does not require one to
    // exist and writes the choice under the fingerprint regardless.
    testing::exec_sql(ledger.db(), "INSERT INTO proposal(created, category, account, fp) VALUES ('2024-02-01', " +
                                       std::to_string(category("Кино")) + ", 't-bank/karta', 'abc')");
    const std::int64_t id = ledger.db().last_insert_rowid();
    applied(id);
    EXPECT_EQ(number("SELECT category FROM op_category WHERE fp = 'abc'"), category("Кино"));
}

TEST_F(Proposals, ADamagedRowIsCountedButNotListed) {
    const std::int64_t rule = ledger.rule_proposal("Кино", "re:КИНО", "слово кино");
    const std::int64_t op = ledger.op_proposal("Досуг", "ПЯТЕРОЧКА");
    const std::int64_t bad = damaged();
    const std::int64_t done = ledger.rule_proposal("Кино", "КАРО");
    // Four proposals exist at this point. The rejected one drops out of both the list and the
    // counts; the damaged one drops out of the list only, which gives two listed and three
    // counted.
    ASSERT_TRUE(apply({edit::RejectProposal{done}}));

    auto list = store::proposal::list_new(ledger.db());
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], (store::proposal::Proposal{rule, "2024-01-01", category("Кино"), "re:КИНО", "слово кино"}));
    EXPECT_EQ((*list)[1].id, op);
    EXPECT_EQ((*list)[1].target,
              store::proposal::ProposalTarget(OperationTarget{"t-bank/karta", ledger.fp("ПЯТЕРОЧКА")}));
    EXPECT_EQ(*store::proposal::count_new(ledger.db()), 3);
    EXPECT_EQ(*store::proposal::pending_count(ledger.db()), 3);

    const std::vector<std::string> before = dump();
    // A damaged row can be neither applied nor rejected, so it stays pending and keeps being
    // counted.
    for (const Edit& e : {Edit{edit::ApplyProposal{bad}}, Edit{edit::RejectProposal{bad}}}) {
        auto refused = apply(e);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "предложение повреждено");
    }
    // For such a row the call succeeds with an empty value; it does not report an error.
    EXPECT_EQ(*store::proposal::prior_state(ledger.db(), bad), std::nullopt);
    EXPECT_EQ(dump(), before);
}

TEST_F(Proposals, ARowWithABlobTextIsLeftOutOfTheList) {
    const std::int64_t rule = ledger.rule_proposal("Кино", "re:КИНО", "слово кино");
    // SQLite does not convert a blob to text on insert, so the column really holds a blob. This
    // row has it in the pattern and the next one in the note; either is enough to skip the row
    // without failing the whole list.
    testing::exec_sql(ledger.db(), "INSERT INTO proposal(created, category, pattern, note) VALUES ('2024-02-01', " +
                                       std::to_string(category("Кино")) + ", X'4B494E4F', '')");
    testing::exec_sql(ledger.db(), "INSERT INTO proposal(created, category, pattern, note) VALUES ('2024-02-01', " +
                                       std::to_string(category("Кино")) + ", 're:КАРО', X'00')");
    auto list = store::proposal::list_new(ledger.db());
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].id, rule);
    // One readable row and two with blobs: the count does not look at whether the texts can be
    // read.
    EXPECT_EQ(*store::proposal::pending_count(ledger.db()), 3);
}

TEST_F(Proposals, RepeatsAreRefused) {
    const std::int64_t id = ledger.rule_proposal("Кино", "re:КИНО");
    const Edit undo = applied(id);
    struct Case {
        Edit edit;
        std::string message;
    };
    // These run while the proposal is applied. Apply and reject need a pending row and answer an
    // unknown id (999) just like one already decided; unapply needs an applied row and has its own
    // message.
    const std::vector<Case> applied_cases = {
        {{edit::ApplyProposal{id}}, "предложения нет — его уже применили или отклонили"},
        {{edit::RejectProposal{id}}, "предложения нет — его уже применили или отклонили"},
        {{edit::ApplyProposal{999}}, "предложения нет — его уже применили или отклонили"},
        {{edit::UnapplyProposal{999, true, std::nullopt}}, "предложение не применено — отменять нечего"},
    };
    for (const Case& c : applied_cases) {
        auto refused = apply(c.edit);
        ASSERT_FALSE(refused) << records::edit_to_json(c.edit);
        EXPECT_EQ(refused.error(), c.message);
    }
    EXPECT_EQ(*store::proposal::prior_state(ledger.db(), id), std::nullopt);

    ASSERT_TRUE(apply(undo));
    // The same undo edit is tried in two more states: pending here, after it has already been
    // used, and rejected further down. It is refused in both, so a stale undo cannot revive a
    // rejected proposal.
    auto again = apply(undo);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "предложение не применено — отменять нечего");

    ASSERT_TRUE(apply({edit::RejectProposal{id}}));
    auto rejected_again = apply({edit::RejectProposal{id}});
    ASSERT_FALSE(rejected_again);
    EXPECT_EQ(rejected_again.error(), "предложения нет — его уже применили или отклонили");
    auto undo_rejected = apply(undo);
    ASSERT_FALSE(undo_rejected);
    EXPECT_EQ(undo_rejected.error(), "предложение не применено — отменять нечего");
}

TEST(ProposalsCount, ADatabaseWithoutTheTableHasNone) {
    testing::TempDir dir;
    testing::make_db_at_version(dir / "korvelin.db", 12);
    auto db = testing::open_plain(dir / "korvelin.db");
    // The two readers differ on a missing table: the count treats it as zero pending proposals,
    // while the list reports a database failure.
    auto count = store::proposal::pending_count(db);
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 0);
    auto list = store::proposal::list_new(db);
    ASSERT_FALSE(list);
    EXPECT_TRUE(list.error().starts_with("база: ")) << list.error();
}

}  // namespace
}  // namespace korvelin
