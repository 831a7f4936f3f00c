/*
 * Checks balances entered for an account by day against what its statements and operations add up
 * to. A test stores a statement, then operations under the statement's id, then balances through
 * the test ledger, and reads them back from the same database. Two comparisons are covered: list
 * sets each balance beside the one the statements give for that day, and mismatches checks whether
 * the operations between two neighbouring balances explain the change. The view turns the entries
 * into text rows for output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/snapshots.hpp"
#include "records/json.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_rows.hpp"
#include "support/test_ledger.hpp"
#include "view/snapshots.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::StoredOp;

constexpr const char* kFolder = "t-bank/karta";
constexpr const char* kCard = "40817810000000012345";

using testing::ymd;

struct ManualBalancesFixture : ::testing::Test {
    // The account has to exist before anything is stored for it; the statements and balances of
    // the tests refer to it by kFolder.
    ManualBalancesFixture() { ledger.account(kFolder, "Карта", kCard); }

    // Returns the id of the new statement, which op needs. The opening balance is in kopecks, so
    // 100000 is 1000.00; without one the statement is stored with no opening.
    std::int64_t statement(Day from, Day to, std::optional<std::int64_t> opening = std::nullopt) {
        return testing::store_statement(ledger.db(), {kFolder, kCard, from, to, opening});
    }
    void op(std::int64_t statement, Day date, std::int64_t kopecks) {
        testing::store_operation(ledger.db(), statement, StoredOp{date, kopecks});
    }

    testing::TestLedger ledger;
};

using ManualBalances = ManualBalancesFixture;

TEST_F(ManualBalances, AccountWithoutBalancesGivesEmptyLists) {
    // A statement with an opening balance of its own must not appear as an entered balance: all
    // four readers stay empty.
    statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 0);
    EXPECT_TRUE(must(ledger::snapshots::load(ledger.db(), kFolder)).empty());
    EXPECT_TRUE(must(ledger::snapshots::list(ledger.db(), kFolder)).empty());
    EXPECT_TRUE(must(ledger::snapshots::mismatches(ledger.db(), kFolder)).empty());
    EXPECT_TRUE(must(view::snapshots::list(ledger.db(), kFolder)).empty());
}

TEST_F(ManualBalances, EntriesCarryNoteAndWhatTheStatementsSay) {
    // The opening 1000.00 less 10.00 on 20 February gives 990.00 on 1 March, equal to the first
    // balance. By 10 March, plus 10.00 and minus 10.00 bring it to 990.00 again, while 1000.00 was
    // entered.
    const auto s = statement(ymd(2024, 2, 1), ymd(2024, 3, 15), 100000);
    op(s, ymd(2024, 2, 20), -1000);
    op(s, ymd(2024, 3, 5), 1000);
    op(s, ymd(2024, 3, 8), -1000);
    ledger.snapshot(kFolder, ymd(2024, 3, 1), 99000, "остаток из выписки")
        .snapshot(kFolder, ymd(2024, 3, 10), 100000, "вручную")
        .snapshot(kFolder, ymd(2024, 3, 20), 5000);

    const auto entries = must(ledger::snapshots::list(ledger.db(), kFolder));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(notation::day_text(entries[0].day), "2024-03-01");
    EXPECT_TRUE(entries[0].from_statement);
    EXPECT_EQ(entries[0].note, "остаток из выписки");
    EXPECT_EQ(notation::money_text(entries[0].statements.value()), "990.00");
    EXPECT_FALSE(ledger::snapshots::mismatch(entries[0]));

    EXPECT_FALSE(entries[1].from_statement);
    EXPECT_EQ(notation::money_text(entries[1].statements.value()), "990.00");
    // The difference is the entered balance minus that of the statements: 1000.00 − 990.00 =
    // 10.00. When the two are equal there is no value at all, not 0.00.
    EXPECT_EQ(notation::money_text(ledger::snapshots::mismatch(entries[1]).value()), "10.00");

    // After the statement, whose closing is not 0.00, the statements say nothing.
    EXPECT_FALSE(entries[2].from_statement);
    EXPECT_EQ(entries[2].note, "");
    EXPECT_FALSE(entries[2].statements);
    EXPECT_FALSE(ledger::snapshots::mismatch(entries[2]));
}

// The view reverses the order of ledger::snapshots::list, which gives the oldest day first.
TEST_F(ManualBalances, CommandRowsRunNewestFirstWithMismatchText) {
    const auto s = statement(ymd(2024, 2, 1), ymd(2024, 3, 15), 100000);
    op(s, ymd(2024, 3, 8), -1000);
    ledger.snapshot(kFolder, ymd(2024, 3, 1), 100000, "остаток из выписки")
        .snapshot(kFolder, ymd(2024, 3, 10), 100000, "вручную")
        .snapshot(kFolder, ymd(2024, 3, 20), 5000);

    const auto rows = must(view::snapshots::list(ledger.db(), kFolder));
    std::vector<std::string> days;
    for (const auto& row : rows) days.push_back(row.day);
    EXPECT_EQ(days, (std::vector<std::string>{"2024-03-20", "2024-03-10", "2024-03-01"}));
    // The whole text is compared, so the order of the keys, amounts written as strings and null
    // for an absent value are all part of the expected output.
    EXPECT_EQ(records::to_json(rows),
              R"([{"day":"2024-03-20","amount":"50.00","note":"","from_statement":false,"statements":null,"mismatch":null},)"
              R"({"day":"2024-03-10","amount":"1000.00","note":"вручную","from_statement":false,"statements":"990.00","mismatch":"10.00"},)"
              R"({"day":"2024-03-01","amount":"1000.00","note":"остаток из выписки","from_statement":true,"statements":"1000.00","mismatch":null}])");
}

TEST_F(ManualBalances, PairsThatTheOperationsBetweenThemDoNotExplain) {
    struct Case {
        const char* name;
        std::vector<std::pair<Day, Day>> statements;
        // Decides whether the pair agrees. From 1000.00, −40.00 and −50.00 lead to 910.00 against
        // the entered 900.00; −40.00 and −60.00 lead to exactly 900.00.
        std::int64_t between;  // kopecks on 10 March besides −40.00 on 2 March
        std::string expected;  // "" when the pair agrees
    };
    const std::vector<Case> cases{
        {.name = "covered", .statements = {{ymd(2024, 3, 1), ymd(2024, 3, 31)}}, .between = -5000,
         .expected = "2024-03-01 2024-03-10 910.00 900.00 covered"},
        {.name = "gap on 6 March",
         .statements = {{ymd(2024, 3, 1), ymd(2024, 3, 5)}, {ymd(2024, 3, 7), ymd(2024, 3, 31)}}, .between = -5000,
         .expected = "2024-03-01 2024-03-10 910.00 900.00 uncovered"},
        {.name = "agrees", .statements = {{ymd(2024, 3, 1), ymd(2024, 3, 31)}}, .between = -6000, .expected = ""},
    };
    for (const Case& c : cases) {
        // A new ledger for each case, so that the statements of one case cannot cover the gap of
        // another.
        testing::TestLedger l;
        l.account(kFolder, "Карта", kCard);
        std::int64_t first = 0;
        for (const auto& [from, to] : c.statements) {
            const auto id = testing::store_statement(l.db(), {kFolder, kCard, from, to, 0});
            // All operations go under the first statement, even where its period ends on 5 March.
            // The expected 910.00 therefore includes an operation of the 10th whichever statement
            // period it falls in; the periods decide only whether the pair is covered.
            if (first == 0) first = id;
        }
        // This operation and that of 11 March are large on purpose: counting either one would move
        // the expected balance by hundreds of roubles.
        testing::store_operation(l.db(), first, StoredOp{ymd(2024, 3, 1), -50000});  // on the earlier day: not between
        testing::store_operation(l.db(), first, StoredOp{ymd(2024, 3, 2), -4000});
        testing::store_operation(l.db(), first, StoredOp{ymd(2024, 3, 10), c.between});  // on the later day: between
        testing::store_operation(l.db(), first, StoredOp{ymd(2024, 3, 11), -70000});
        l.snapshot(kFolder, ymd(2024, 3, 1), 100000).snapshot(kFolder, ymd(2024, 3, 10), 90000);

        // Mismatches are joined without a separator, so a second, unexpected one also breaks the
        // comparison, and none leaves the text empty.
        std::string shown;
        for (const auto& m : must(ledger::snapshots::mismatches(l.db(), kFolder))) {
            shown += notation::day_text(m.from) + " " + notation::day_text(m.to) + " " + notation::money_text(m.expected) + " " +
                     notation::money_text(m.actual) + (m.covered ? " covered" : " uncovered");
        }
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

TEST_F(ManualBalances, WithoutStatementsNoPairIsCoveredAndOneBalanceIsNoPair) {
    ledger.account("cash/wallet", "Кошелёк", "CASH-1");
    ledger.snapshot("cash/wallet", ymd(2024, 3, 1), 100000);
    EXPECT_TRUE(must(ledger::snapshots::mismatches(ledger.db(), "cash/wallet")).empty());
    // One kopeck of difference between the 1st and the 10th is enough for a mismatch. The 10th and
    // the 20th hold the same amount with no operations between them, so that pair agrees and just
    // one is found.
    ledger.snapshot("cash/wallet", ymd(2024, 3, 10), 100001).snapshot("cash/wallet", ymd(2024, 3, 20), 100001);
    const auto found = must(ledger::snapshots::mismatches(ledger.db(), "cash/wallet"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(notation::day_text(found[0].to), "2024-03-10");
    EXPECT_EQ(found[0].expected, Decimal::from_kopecks(100000));
    EXPECT_FALSE(found[0].covered);
}

TEST_F(ManualBalances, StoredDayThatIsNotADayFails) {
    ledger.snapshot(kFolder, ymd(2024, 3, 1), 100);
    // Written by SQL because the ledger's helper takes a Day. The error must come from mismatches
    // too, although a single balance forms no pair.
    must(ledger.db().execute("UPDATE snapshot SET day = '2024-02-30'"));
    const auto loaded = ledger::snapshots::load(ledger.db(), kFolder);
    const auto listed = ledger::snapshots::list(ledger.db(), kFolder);
    ASSERT_FALSE(loaded);
    ASSERT_FALSE(listed);
    const auto paired = ledger::snapshots::mismatches(ledger.db(), kFolder);
    ASSERT_FALSE(paired);
    for (const std::string& error : {loaded.error(), listed.error(), paired.error()}) {
        // rfind with position 0 tests for a prefix; what follows the colon is left open.
        EXPECT_EQ(error.rfind("не дата 2024-02-30: ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace korvelin
