/*
 * Checks how an account's balance on a day follows from its stored statements, operations and
 * hand-entered balances, and that the quicker ways of reading it agree with the slower ones. The
 * first tests write a few rows into a temporary ledger and ask at(), which takes the answer
 * straight from the database and compares it with histories loaded beforehand. Later tests use
 * larger seeded databases, where one way of reading supplies the expected value for another, so
 * they also count known answers to prove that something was compared. Amounts go into rows as
 * kopecks and come out as texts such as "950.00".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/snapshots.hpp"
#include "store/registry.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "support/balances_world.hpp"
#include "support/days.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/must.hpp"
#include "support/stored_rows.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::StoredOp;
using testing::StoredStatement;

// The account's key in the directory. Statements are filed under this folder and a contract
// number, and the balance of the folder is the sum over its contracts.
constexpr const char* kFolder = "t-bank/karta";
constexpr const char* kCard = "40817810000000012345";
// A second contract for the same folder. The tests that use it first file it with
// ledger.contract(), because the fixture registers the account with kCard alone.
constexpr const char* kSecond = "40817810000000067890";

using testing::ymd;

// "950.00", or "unknown".
std::string shown(const ledger::balance::Balance& b) { return b ? notation::money_text(*b) : "unknown"; }

// One card account whose rows each test writes as it needs.
struct OneAccount {
    OneAccount() { ledger.account(kFolder, "Карта", kCard); }

    // Returns the new row's id, which op() needs to attach operations and which some tests use to
    // edit the row later. Opening and closing are in kopecks, so 500 is 5.00; nullopt means the
    // statement does not give the figure, which the balance rules treat differently from 0.
    std::int64_t statement(Day from, Day to, std::optional<std::int64_t> opening,
                           std::optional<std::int64_t> closing = std::nullopt, std::string contract = kCard) {
        return testing::store_statement(ledger.db(), {kFolder, std::move(contract), from, to, opening, closing});
    }
    // Pass booked just where the booking day differs from the day the operation was made. The kind
    // matters to these tests for sweeps, which the balance leaves out.
    void op(std::int64_t statement, Day date, std::int64_t kopecks, std::optional<Day> booked = std::nullopt,
            std::optional<std::string> kind = std::nullopt) {
        testing::store_operation(ledger.db(), statement, StoredOp{date, kopecks, booked, kind});
    }
    // One call compares five answers: the per-day query, the whole history and three ranged
    // histories. The comparisons are EXPECTs, so a disagreement is reported with its day and the
    // direct answer is still returned for the test's own check.
    std::string at(Day day) {
        const std::string direct = shown(must(ledger::balance::balance_at(ledger.db(), kFolder, day)));
        // The history read once answers the same on every day.
        const auto history = must(ledger::balance::load_history(ledger.db(), kFolder));
        EXPECT_EQ(shown(must(ledger::balance::history_at(history, day))), direct) << notation::day_text(day);
        // So does the history read for a range that ends, starts or lies around the day.
        for (const auto& [from, to] : {std::pair{day::add_days(day, -40), day}, std::pair{day, day::add_days(day, 40)},
                                       std::pair{day::add_days(day, -1), day::add_days(day, 1)}}) {
            // The three ranges put the day last, first and in the middle. For 10 March 2024 they
            // are 30 January..10 March, 10 March..19 April and 9..11 March. A ranged load that
            // drops a base or an operation needed at its edge shows up here even if the whole
            // history is right.
            const auto ranged = must(ledger::balance::load_history(ledger.db(), kFolder, from, to));
            EXPECT_EQ(shown(must(ledger::balance::history_at(ranged, day))), direct)
                << notation::day_text(day) << " in " << notation::day_text(from) << ".." << notation::day_text(to);
        }
        return direct;
    }

    testing::TestLedger ledger;
};

// OneAccount is kept apart from the gtest base so that a test can also create further ones in a
// loop, each with its own ledger. The aliases below give three suite names to the same fixture.
struct BalancesFixture : ::testing::Test, OneAccount {};

using Balances = BalancesFixture;
using BalancesManual = BalancesFixture;
using BalancesStatements = BalancesFixture;

// With no rows at all the answer must be "unknown" and not "0.00": a missing base is not an empty
// account.
TEST_F(Balances, NothingStoredIsUnknown) {
    EXPECT_EQ(at(ymd(2024, 3, 1)), "unknown");
    EXPECT_EQ(shown(must(ledger::balance::statement_balance(ledger.db(), kFolder, ymd(2024, 3, 1)))), "unknown");
}

// The entered balance holds for the end of its day. Later days add the operations made after it,
// and earlier days take away those made after the day asked for, up to and including the day of
// the entry.
TEST_F(BalancesManual, MovesTheNearestEnteredBalanceByOperationsAndNeverReadsStatements) {
    // The statement alone would say 5000.00 and more.
    const auto s = statement(ymd(2024, 3, 1), ymd(2024, 3, 31), 500000, 500000);
    op(s, ymd(2024, 3, 5), 2000);
    op(s, ymd(2024, 3, 8), -5000);
    op(s, ymd(2024, 3, 10), -3000);
    op(s, ymd(2024, 3, 11), -10000);
    op(s, ymd(2024, 3, 12), 5000);
    // A sweep must not move the balance. If it counted, 12 March would read 250.00 and not 950.00.
    op(s, ymd(2024, 3, 12), -70000, std::nullopt, "sweep_to_deposit");
    // 1000.00 at the end of 10 March. Forward to 12 March: 1000.00 - 100.00 + 50.00 = 950.00. Back
    // to 4 March: 1000.00 + 30.00 + 50.00 - 20.00 = 1060.00.
    ledger.snapshot(kFolder, ymd(2024, 3, 10), 100000);

    EXPECT_EQ(at(ymd(2024, 3, 12)), "950.00");
    EXPECT_EQ(at(ymd(2024, 3, 10)), "1000.00");
    EXPECT_EQ(at(ymd(2024, 3, 9)), "1030.00");  // minus the operations of 10 March
    EXPECT_EQ(at(ymd(2024, 3, 6)), "1080.00");  // minus 8 and 10 March
    EXPECT_EQ(at(ymd(2024, 3, 4)), "1060.00");  // minus 5, 8 and 10 March
    // An entered balance reaches any distance both ways, past the first and last operation and
    // outside the statement's days, where statements alone could leave the day unknown.
    EXPECT_EQ(at(ymd(2024, 1, 1)), "1060.00");
    EXPECT_EQ(at(ymd(2024, 12, 31)), "950.00");
}

TEST_F(BalancesManual, LatestBalanceOnOrBeforeTheDayWins) {
    const auto s = statement(ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt);
    op(s, ymd(2024, 3, 15), -1000);
    op(s, ymd(2024, 3, 25), -2000);
    // From the first entry 20 March would come to 990.00, but the second says 500.00. The
    // disagreement is deliberate: it shows which entry answered. 19 March still uses the first,
    // and from 20 March on the second takes over, giving 500.00 - 20.00 = 480.00 at the end of the
    // month.
    ledger.snapshot(kFolder, ymd(2024, 3, 10), 100000).snapshot(kFolder, ymd(2024, 3, 20), 50000);
    EXPECT_EQ(at(ymd(2024, 3, 19)), "990.00");  // from 10 March, even though the two disagree
    EXPECT_EQ(at(ymd(2024, 3, 20)), "500.00");
    EXPECT_EQ(at(ymd(2024, 3, 31)), "480.00");
}

// A statement from 1 February: the days before it are known only when it opened at 0.00.
TEST_F(BalancesStatements, OpeningOfZeroCoversTheDaysBeforeTheFirstStatement) {
    // The opening is given as 0, which differs from a missing one: an account that opened empty is
    // taken as empty on the days before, however far back.
    const auto s = statement(ymd(2024, 2, 1), ymd(2024, 2, 29), 0);
    op(s, ymd(2024, 2, 5), 10000);
    EXPECT_EQ(at(ymd(2024, 1, 15)), "0.00");
    EXPECT_EQ(at(ymd(2024, 1, 30)), "0.00");
    EXPECT_EQ(at(ymd(2024, 1, 31)), "0.00");  // the statement begins the next day
    EXPECT_EQ(at(ymd(2024, 2, 10)), "100.00");
}

TEST_F(BalancesStatements, OpeningOtherThanZeroLeavesEarlierDaysUnknown) {
    // An opening of 5.00 says what the account held just before 1 February and nothing about how
    // it got there, so it serves 31 January but no earlier day.
    const auto s = statement(ymd(2024, 2, 1), ymd(2024, 2, 29), 500);
    op(s, ymd(2024, 2, 5), 10000);
    // The opening follows booking days while balances follow the days operations were made. This
    // row is not yet in the opening of 5.00, yet it already counts on 31 January, hence 3.00.
    op(s, ymd(2024, 1, 31), -200, ymd(2024, 2, 1));  // made before the statement, booked on its first day
    EXPECT_EQ(at(ymd(2024, 1, 15)), "unknown");
    EXPECT_EQ(at(ymd(2024, 1, 30)), "unknown");
    EXPECT_EQ(at(ymd(2024, 1, 31)), "3.00");  // the opening 5.00 plus the correction -2.00
    // By now the late-booked row has been both made and booked, so it counts once: 5.00 - 2.00 +
    // 100.00 = 103.00.
    EXPECT_EQ(at(ymd(2024, 2, 29)), "103.00");
}

// Past the last covered day operations may be missing, so a balance cannot simply be carried on.
// The stated closing decides: zero means the account stayed empty, and a nonzero or missing one
// leaves the day unknown.
TEST_F(BalancesStatements, AfterTheLastStatementOnlyAZeroClosingIsKnown) {
    struct Case {
        std::optional<std::int64_t> closing;
        const char* after;
    };
    for (const Case& c : {Case{.closing = 0, .after = "0.00"},
                          Case{.closing = 1000, .after = "unknown"},
                          Case{.closing = std::nullopt, .after = "unknown"}}) {
        // A new ledger for each case; in a shared one the January statements of the earlier cases
        // would remain and could decide the answer.
        OneAccount f;
        const auto s = f.statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 1000, c.closing);
        f.op(s, ymd(2024, 1, 20), -1000);
        // The rows always add up to 10.00 - 10.00 = 0.00 on the last covered day, even where the
        // closing says 10.00. The days after it therefore show that the stored closing is used,
        // not the computed balance.
        EXPECT_EQ(f.at(ymd(2024, 1, 31)), "0.00");
        EXPECT_EQ(f.at(ymd(2024, 2, 1)), c.after);
        EXPECT_EQ(f.at(ymd(2024, 6, 1)), c.after);
    }
}

// A folder's balance is a sum over its contracts, so one contract without a base makes the whole
// sum unknown. Showing 150.00 for the first contract alone would be a wrong total.
TEST_F(BalancesStatements, OneUnknownContractMakesTheAccountUnknown) {
    ledger.contract(kFolder, kSecond);
    const auto first = statement(ymd(2024, 1, 1), ymd(2024, 3, 31), 10000);
    op(first, ymd(2024, 1, 10), 5000);
    const auto second = statement(ymd(2024, 1, 1), ymd(2024, 3, 31), std::nullopt, std::nullopt, kSecond);
    op(second, ymd(2024, 1, 10), 7000);
    EXPECT_EQ(at(ymd(2024, 2, 1)), "unknown");

    // Giving the second contract an opening of 1.00 makes it 1.00 + 70.00 = 71.00, and the same
    // question now has an answer.
    must(ledger.db().execute("UPDATE statement SET opening = 100 WHERE id = ?", second));
    EXPECT_EQ(at(ymd(2024, 2, 1)), "221.00");  // 150.00 + 71.00
}

// Each contract is judged by its own end. On 15 February the first is past its end with a zero
// closing and adds 0.00, while the second is still covered and adds 1.00. On 1 March the second is
// past its end too, and its closing of 1.00 makes the sum unknown until it is set to 0.
TEST_F(BalancesStatements, BothContractsAfterTheirEndGiveZeroOnlyWhenBothClosedEmpty) {
    ledger.contract(kFolder, kSecond);
    statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 0, 0);
    const auto second = statement(ymd(2024, 1, 1), ymd(2024, 2, 29), 100, 100, kSecond);
    EXPECT_EQ(at(ymd(2024, 2, 15)), "1.00");
    EXPECT_EQ(at(ymd(2024, 3, 1)), "unknown");
    must(ledger.db().execute("UPDATE statement SET closing = 0 WHERE id = ?", second));
    EXPECT_EQ(at(ymd(2024, 3, 1)), "0.00");
}

// By booking days 31 March would be 100.00 - 5.00 = 95.00. The correction adds the -10.00 made by
// then but booked later and takes back the -5.00 booked by then but made later: -10.00 + 5.00 =
// -5.00, which gives 90.00.
TEST_F(BalancesStatements, MadeOn31MarchBookedOn2AprilCountsOn31March) {
    const auto s = statement(ymd(2024, 3, 1), ymd(2024, 4, 30), 10000);
    op(s, ymd(2024, 3, 31), -1000, ymd(2024, 4, 2));
    op(s, ymd(2024, 4, 1), -500, ymd(2024, 3, 31));
    EXPECT_EQ(at(ymd(2024, 3, 30)), "100.00");
    EXPECT_EQ(at(ymd(2024, 3, 31)), "90.00");  // the first counts, the second does not
    EXPECT_EQ(at(ymd(2024, 4, 1)), "85.00");
    EXPECT_EQ(at(ymd(2024, 4, 2)), "85.00");
    EXPECT_EQ(must(ledger::balance::book_date_correction(ledger.db(), kFolder, ymd(2024, 3, 31))).to_string(), "-5.00");
}

// The correction is read from the rows on the nearer side of the day: the same sums
// whichever side, at either end of the account's days and beyond them.
TEST_F(BalancesStatements, BookDateCorrectionAtEveryPlaceOfTheDay) {
    // The correction for a day is the sum of operations made by then and booked later, minus the
    // sum of those booked by then and made later. On 27 April the 3.00 is booked but not yet made,
    // so it is -3.00; on 29 April the -2.00 is made but not yet booked, so it is -2.00.
    const auto s = statement(ymd(2024, 3, 1), ymd(2024, 5, 31), 10000);
    op(s, ymd(2024, 3, 2), -1000, ymd(2024, 3, 5));   // booked after it was made
    op(s, ymd(2024, 4, 28), 300, ymd(2024, 4, 27));   // booked before it was made
    op(s, ymd(2024, 4, 29), -200, ymd(2024, 5, 2));
    // This row has no separate booking day, so it must not show in the correction on any day.
    op(s, ymd(2024, 4, 10), 700);
    const std::pair<Day, const char*> cases[] = {
        {ymd(2024, 2, 1), "0.00"},  {ymd(2024, 3, 2), "-10.00"}, {ymd(2024, 3, 3), "-10.00"},
        {ymd(2024, 3, 5), "0.00"},  {ymd(2024, 4, 27), "-3.00"}, {ymd(2024, 4, 28), "0.00"},
        {ymd(2024, 4, 29), "-2.00"}, {ymd(2024, 5, 2), "0.00"},  {ymd(2024, 6, 1), "0.00"},
    };
    for (const auto& [day, expected] : cases)
        EXPECT_EQ(must(ledger::balance::book_date_correction(ledger.db(), kFolder, day)).to_string(), expected)
            << day::iso(day);
}

TEST_F(BalancesStatements, SweepsToAndFromDepositsChangeNothing) {
    const auto s = statement(ymd(2024, 3, 1), ymd(2024, 3, 31), 10000);
    op(s, ymd(2024, 3, 5), -2000);
    op(s, ymd(2024, 3, 6), -50000, std::nullopt, "sweep_to_deposit");
    // Both incoming sweeps are made by 8 March and booked after it, so that day also checks that
    // the book-date correction leaves sweeps out. The balance stays at 100.00 - 20.00 = 80.00.
    op(s, ymd(2024, 3, 7), 50000, ymd(2024, 3, 9), "sweep_from_deposit");
    op(s, ymd(2024, 3, 8), 30000, ymd(2024, 3, 10), "sweep_from_deposit");
    EXPECT_EQ(at(ymd(2024, 3, 8)), "80.00");
    EXPECT_EQ(at(ymd(2024, 3, 31)), "80.00");
    // The sum over a period must skip sweeps as the balance does, or balances moved by such sums
    // would drift: only the -20.00 remains of four operations.
    EXPECT_EQ(must(ledger::balance::account_sum(ledger.db(), kFolder, ymd(2024, 3, 1), ymd(2024, 3, 31))).to_string(), "-20.00");
}

TEST_F(BalancesStatements, GapBetweenStatementsAndStatementWithoutOpeningAreBridged) {
    // January gives the base 100.00. 15 February lies in no statement, but a later statement
    // follows, so the base is carried on: 100.00 + 10.00 = 110.00, and then 130.00 after March's
    // 20.00.
    const auto jan = statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 10000);
    op(jan, ymd(2024, 1, 10), 1000);
    // March has no opening: February's missing days are taken from January's start.
    const auto mar = statement(ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt);
    op(mar, ymd(2024, 3, 10), 2000);
    EXPECT_EQ(at(ymd(2024, 2, 15)), "110.00");
    EXPECT_EQ(at(ymd(2024, 3, 20)), "130.00");
    // A later statement that has an opening becomes the base from the day before it.
    const auto apr = statement(ymd(2024, 4, 1), ymd(2024, 4, 30), 50000);
    op(apr, ymd(2024, 4, 2), 100);
    // Counting on from January would give 130.00 here. April's opening of 500.00 replaces that on
    // the day before April starts, so a nearer base wins over a longer chain of operations.
    EXPECT_EQ(at(ymd(2024, 3, 31)), "500.00");
    EXPECT_EQ(at(ymd(2024, 4, 2)), "501.00");
}

TEST_F(BalancesStatements, StoredDayThatIsNotADayFails) {
    statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 0);
    // Plain SQL puts a day in a form the reader does not accept, past the helpers that take a Day.
    must(ledger.db().execute("UPDATE statement SET covered_to = '31.01.2024'"));
    const auto direct = ledger::balance::balance_at(ledger.db(), kFolder, ymd(2024, 1, 10));
    ASSERT_FALSE(direct);
    // rfind from position 0 can match nowhere but at the start, so this tests the prefix. What
    // follows the colon is left unchecked.
    EXPECT_EQ(direct.error().rfind("не дата 31.01.2024: ", 0), 0u) << direct.error();
    // Loading must succeed on the bad row and keep the failure for the question about a day.
    // history_at() then has to return the very text that the direct query gives.
    const auto history = must(ledger::balance::load_history(ledger.db(), kFolder));
    const auto read_once = ledger::balance::history_at(history, ymd(2024, 1, 10));
    ASSERT_FALSE(read_once);
    EXPECT_EQ(read_once.error(), direct.error());
}

// A monthly statement nested inside a quarterly one ends first: the quarter decides
// where the statements end.
TEST_F(BalancesStatements, NestedStatementDoesNotEndTheLongerOne) {
    for (const std::int64_t monthly_closing : {std::int64_t{0}, std::int64_t{17000}}) {
        OneAccount f;
        // The quarter goes 100.00, 150.00, 170.00, while February inside it opens at 150.00. On 15
        // March February has ended but the quarter has not, so the balance is 150.00 + 20.00 =
        // 170.00 with either monthly closing. Were February taken as the end, a closing of 0 would
        // give 0.00 and one of 170.00 "unknown".
        const auto quarter = f.statement(ymd(2024, 1, 1), ymd(2024, 3, 31), 10000, 12000);
        f.op(quarter, ymd(2024, 1, 10), 5000);
        f.op(quarter, ymd(2024, 3, 10), 2000);
        f.statement(ymd(2024, 2, 1), ymd(2024, 2, 29), 15000, monthly_closing);
        EXPECT_EQ(f.at(ymd(2024, 1, 20)), "150.00");
        EXPECT_EQ(f.at(ymd(2024, 2, 15)), "150.00");
        EXPECT_EQ(f.at(ymd(2024, 3, 15)), "170.00") << monthly_closing;
        EXPECT_EQ(f.at(ymd(2024, 4, 1)), "unknown");  // the quarter closed at 120.00
    }
}

TEST_F(BalancesStatements, NestedStatementAfterTheEndUsesTheClosingOfTheLongest) {
    // The quarter reaches furthest and closed at zero, so 1 April is 0.00. February starts later
    // but ends earlier; taking its closing of 100.00 would make the day unknown.
    const auto quarter = statement(ymd(2024, 1, 1), ymd(2024, 3, 31), 10000, 0);
    op(quarter, ymd(2024, 3, 10), -10000);
    statement(ymd(2024, 2, 1), ymd(2024, 2, 29), 10000, 10000);
    EXPECT_EQ(at(ymd(2024, 4, 1)), "0.00");
}

TEST_F(BalancesStatements, StatementsEndingTogetherUseTheLastOneByStart) {
    struct Case {
        std::int64_t first_closing;
        std::int64_t second_closing;
        const char* after;
    };
    // Both statements end on 31 March, so the end day cannot choose between them, and the one that
    // starts later decides. Swapping the two closings swaps the answer, which rules out a choice
    // made by the value itself.
    for (const Case& c : {Case{.first_closing = 0, .second_closing = 500, .after = "unknown"},
                          Case{.first_closing = 500, .second_closing = 0, .after = "0.00"}}) {
        OneAccount f;
        f.statement(ymd(2024, 1, 1), ymd(2024, 3, 31), 500, c.first_closing);
        f.statement(ymd(2024, 2, 1), ymd(2024, 3, 31), 500, c.second_closing);
        EXPECT_EQ(f.at(ymd(2024, 4, 1)), c.after);
    }
}

TEST_F(BalancesStatements, OpeningCandidatesBeginNoLaterThanTheNextDay) {
    // The leading fields of a span are its opening, first day and last covered day. The second
    // span has no opening, so it can never be a candidate although its dates fit.
    const std::vector<ledger::balance::StatementSpan> spans{
        {100, ymd(2024, 1, 1), ymd(2024, 1, 31), std::nullopt},
        {std::nullopt, ymd(2024, 1, 15), ymd(2024, 2, 14), std::nullopt},
        {200, ymd(2024, 2, 1), ymd(2024, 2, 29), std::nullopt},
        {300, ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt},
    };
    auto starts = [&](Day day) {
        std::vector<std::string> out;
        for (const auto* s : ledger::balance::opening_candidates(spans, day)) out.push_back(notation::day_text(s->period_from));
        return out;
    };
    // An opening counts from the day before its statement. On 31 January the February span already
    // qualifies; on 30 January it does not. The span from 15 January is absent both times for want
    // of an opening.
    EXPECT_EQ(starts(ymd(2024, 1, 31)), (std::vector<std::string>{"2024-01-01", "2024-02-01"}));
    EXPECT_EQ(starts(ymd(2024, 1, 30)), (std::vector<std::string>{"2024-01-01"}));
    EXPECT_TRUE(starts(day::from_ymd(2023, 12, 30)).empty());
}

// The index answers for every day what a walk over all the spans answers, in whatever
// order they come: equal first days, nested spans, spans without an opening.
TEST_F(BalancesStatements, IndexedSpansAnswerAsTheWalkOverEverySpan) {
    using ledger::balance::StatementSpan;
    const std::vector<std::vector<StatementSpan>> cases{
        {},
        {{std::nullopt, ymd(2024, 1, 1), ymd(2024, 1, 31), std::nullopt}},
        {{100, ymd(2024, 1, 1), ymd(2024, 1, 31), std::nullopt},
         {std::nullopt, ymd(2024, 1, 15), ymd(2024, 2, 14), std::nullopt},
         {200, ymd(2024, 2, 1), ymd(2024, 2, 29), std::nullopt},
         {300, ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt}},
        {{100, ymd(2024, 1, 1), ymd(2024, 3, 31), 0},
         {200, ymd(2024, 1, 1), ymd(2024, 1, 31), 5},
         {300, ymd(2024, 1, 1), ymd(2024, 3, 31), 7},
         {400, ymd(2024, 2, 1), ymd(2024, 2, 10), std::nullopt}},
        {{300, ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt},
         {100, ymd(2024, 1, 1), ymd(2024, 1, 31), std::nullopt},
         {std::nullopt, ymd(2024, 2, 1), ymd(2024, 4, 30), std::nullopt},
         {200, ymd(2024, 2, 1), ymd(2024, 2, 29), std::nullopt}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<StatementSpan>& spans = cases[c];
        const ledger::balance::ContractSpans indexed = ledger::balance::index_spans(spans);
        // The plain walk that the index must match. With >= the last of several spans with the
        // same end wins: in the fourth case the first and third both reach 31 March and the third
        // is expected.
        const StatementSpan* furthest = nullptr;
        for (const StatementSpan& s : spans)
            if (furthest == nullptr || s.covered_to >= furthest->covered_to) furthest = &s;
        // An empty list has no furthest span, so there is no position to compare.
        if (furthest) {
            EXPECT_EQ(indexed.reach, static_cast<std::size_t>(furthest - spans.data())) << c;
        }
        // The days run from before the earliest start to after the latest end, 30 April, so that
        // both outer edges are asked about as well.
        for (Day day = ymd(2023, 12, 25); day <= ymd(2024, 5, 5); day = day::add_days(day, 1)) {
            const auto candidates = ledger::balance::opening_candidates(spans, day);
            const StatementSpan* base = ledger::balance::opening_base(indexed, day);
            // Results are compared as positions, each counted from the list its pointer points
            // into, with -1 for no base. The conditional also keeps element 0 of an empty list
            // from being touched.
            const std::ptrdiff_t expected = candidates.empty() ? -1 : candidates.back() - spans.data();
            const std::ptrdiff_t found = base == nullptr ? -1 : base - &(*indexed.spans)[0];
            EXPECT_EQ(found, expected) << c << " " << notation::day_text(day);
        }
    }
}

// The contract's operations count whichever account they are filed under.
TEST_F(BalancesStatements, ContractSumsFollowTheContractText) {
    ledger.account("alfa/old", "Старый", "OLD-1");
    const auto here = statement(ymd(2024, 1, 1), ymd(2024, 1, 31), 10000);
    op(here, ymd(2024, 1, 5), 1000);
    // Filed under the other folder but with the same contract number. The sum by contract gives
    // 10.00 + 5.00 = 15.00, and the card account reads 100.00 + 15.00 = 115.00; looking at the
    // folder alone would lose the 5.00.
    const auto there = testing::store_statement(ledger.db(), {"alfa/old", kCard, ymd(2024, 1, 10), ymd(2024, 1, 20)});
    testing::store_operation(ledger.db(), there, StoredOp{ymd(2024, 1, 12), 500});
    EXPECT_EQ(must(ledger::balance::contract_sum(ledger.db(), kCard, ymd(2024, 1, 1), ymd(2024, 1, 31))).to_string(), "15.00");
    EXPECT_EQ(at(ymd(2024, 1, 31)), "115.00");
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// The seeded world with statements of every kind of opening and closing and some
// sweeps; `more` is run on it last.
store::Connection mixed_statements_world(const std::filesystem::path& dir, std::string_view more = "") {
    testing::build_world(dir, {6, 8, 10, 4, 4, 5});
    auto db =
        must(store::Connection::open(dir / "data" / "korvelin.db", store::OpenMode::read_write, testing::write_key()));
    // Openings follow from the id, so runs repeat: id 1 gets 12345.67, id 10 wraps to 23456.70,
    // and id 3 gets none. Every fourth closing becomes 0, so id 12 has no opening but a zero
    // closing.
    must(db.exec("UPDATE statement SET opening = CASE WHEN id % 3 = 0 THEN NULL ELSE (id * 1234567) % 10000000 END, "
                 "closing = CASE WHEN id % 4 = 0 THEN 0 ELSE closing END;"
                 "UPDATE operation SET kind = 'sweep_to_deposit' WHERE id % 17 = 0;" + std::string(more)));
    return db;
}

// Reading each account's rows once must answer what the per-day queries answer, on
// statements with and without openings and closings, hand-entered balances and
// operations booked on other days.
TEST(BalancesHistory, ReadOnceAgreesWithPerDayQueriesOnTheSeededWorld) {
    testing::TempDir dir;
    auto db = mixed_statements_world(dir.path());
    const auto folders = must(store::query_rows<std::string>(db, "SELECT folder FROM account ORDER BY folder"));
    // Two readers that both answer "unknown" would agree as well. Counting the known answers and
    // checking the total at the end keeps the test from passing on nothing.
    int known = 0;
    for (const auto& [folder] : folders) {
        const auto history = must(ledger::balance::load_history(db, folder));
        for (Day day = day::from_ymd(2023, 12, 25); day <= day::from_ymd(2024, 7, 10); day = day::add_days(day, 3)) {
            const auto direct = must(ledger::balance::balance_at(db, folder, day));
            ASSERT_EQ(shown(must(ledger::balance::history_at(history, day))), shown(direct))
                << folder << " " << notation::day_text(day);
            known += direct.has_value();
        }
    }
    EXPECT_GT(known, 100);
}

// A history read for a range answers each of its days as the whole history does:
// ranges that start before, inside and after the statements and hand balances, short
// and long, on statement accounts and on accounts with hand-entered balances.
TEST(BalancesHistory, ARangeReadAgreesWithTheWholeHistoryOnEachOfItsDays) {
    testing::TempDir dir;
    // Some operations booked days after they were made.
    auto db = mixed_statements_world(dir.path(),
                                     "UPDATE operation SET book_date = date(date, '+' || (id % 5) || ' days') WHERE id % 7 = 0;");
    // The hand-balances world as stored and with a day stored in another form.
    testing::TempDir balances_dirs[std::size(testing::kBookStandsCases)];
    // Declared after the temporary directories, so the connections are destroyed before the
    // directories that hold their files.
    std::vector<store::Connection> worlds;
    worlds.push_back(std::move(db));
    for (std::size_t i = 0; i < std::size(testing::kBookStandsCases); ++i)
        worlds.push_back(testing::balances_world(balances_dirs[i].path(), testing::kBookStandsCases[i].edit));
    const struct {
        Day from;
        Day to;
    } ranges[] = {{day::from_ymd(2023, 1, 1), day::from_ymd(2024, 12, 31)}, {day::from_ymd(2023, 12, 25), day::from_ymd(2024, 1, 5)},
                  {day::from_ymd(2024, 2, 10), day::from_ymd(2024, 3, 20)}, {day::from_ymd(2024, 5, 31), day::from_ymd(2024, 5, 31)},
                  {day::from_ymd(2024, 6, 20), day::from_ymd(2025, 2, 1)}};
    int known = 0;
    for (store::Connection& world : worlds) {
        const auto folders = must(store::query_rows<std::string>(world, "SELECT folder FROM account ORDER BY folder"));
        for (const auto& [folder] : folders) {
            const auto whole = must(ledger::balance::load_history(world, folder));
            for (const auto& range : ranges) {
                const auto ranged = must(ledger::balance::load_history(world, folder, range.from, range.to));
                for (Day day = range.from; day <= range.to; day = day::add_days(day, 1)) {
                    // The whole history supplies the expected value here; the test before this one
                    // checks that kind of reading against the per-day queries.
                    const auto expected = shown(must(ledger::balance::history_at(whole, day)));
                    ASSERT_EQ(shown(must(ledger::balance::history_at(ranged, day))), expected)
                        << folder << " " << notation::day_text(range.from) << ".." << notation::day_text(range.to)
                        << " at " << notation::day_text(day);
                    known += expected != "unknown";
                }
            }
        }
    }
    EXPECT_GT(known, 1000);
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// Turns a list into one string, so that two lists are compared whole, order included, and a
// failure prints something readable. An entry with no statement balance shows "unknown", apart
// from a real 0.00.
std::string entry_text(const std::vector<ledger::SnapshotEntry>& entries) {
    std::string out;
    for (const auto& e : entries)
        out += notation::day_text(e.day) + " " + notation::money_text(e.amount) + " " + e.note + " " +
               (e.statements ? notation::money_text(*e.statements) : "unknown") + (e.from_statement ? " statement;" : ";");
    return out;
}

// A pair reads like "2024-03-10..2024-03-20 990.00/500.00 covered;", expected amount first, actual
// second.
std::string mismatch_text(const std::vector<ledger::SnapshotMismatch>& pairs) {
    std::string out;
    for (const auto& m : pairs)
        out += notation::day_text(m.from) + ".." + notation::day_text(m.to) + " " + notation::money_text(m.expected) + "/" +
               notation::money_text(m.actual) + (m.covered ? " covered;" : ";");
    return out;
}

// The mismatches a range asks for are those of the whole list whose pairs have a day
// between them within the range, whichever pairs those are.
TEST(BalancesHistory, MismatchesOfARangeAreThoseOfThePairsReachingIt) {
    for (const testing::BookStandsCase& c : testing::kBookStandsCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        auto db = testing::balances_world(dir.path(), c.edit);
        const auto folders = must(store::query_rows<std::string>(db, "SELECT folder FROM account ORDER BY folder"));
        int found = 0;
        for (const auto& [folder] : folders) {
            const auto whole = must(ledger::snapshots::mismatches(db, folder));
            for (Day from = day::from_ymd(2023, 12, 1); from <= day::from_ymd(2024, 8, 1); from = day::add_days(from, 9))
                for (long long length : {0, 1, 13, 60, 400}) {
                    // Length 0 asks about a single day, and 400 days reach past the seeded dates.
                    const Day to = day::add_days(from, length);
                    // Both bounds are strict. For a pair 10..20 March the range 15..15 March
                    // selects it, while 10..10 and 20..20 do not, since they touch just one end.
                    std::vector<ledger::SnapshotMismatch> expected;
                    for (const auto& m : whole)
                        if (m.from < to && m.to > from) expected.push_back(m);
                    found += static_cast<int>(expected.size());
                    EXPECT_EQ(mismatch_text(must(ledger::snapshots::mismatches(db, folder, from, to))),
                              mismatch_text(expected))
                        << folder << " " << notation::day_text(from) << ".." << notation::day_text(to);
                }
        }
        EXPECT_GT(found, 0);
    }
}

// A book summed by day must answer what the reads of the operation table answer: for
// statement accounts, for accounts with hand-entered balances, their mismatches and
// their list beside the statements, with sweeps left out. A day stored in another form,
// or a copy of the book, makes the book step aside for the reads.
TEST(BalancesHistory, BookSumsAgreeWithTheReads) {
    for (const testing::BookStandsCase& c : testing::kBookStandsCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        auto db = testing::balances_world(dir.path(), c.edit);
        const auto registry = must(store::registry::load(db));
        const ledger::Book book = must(ledger::book::load(db, registry));
        // Some edits of the world leave a day in a form that cannot be summed; c.summed says which
        // outcome belongs to the case. The comparisons below must hold either way.
        EXPECT_EQ(ledger::balance::book_sums(book) != nullptr, c.summed);
        const ledger::Book copy = book;
        // The sums belong to the loaded book and not to a copy, since a copy can be edited and
        // would then no longer match them.
        EXPECT_EQ(ledger::balance::book_sums(copy), nullptr);

        const auto folders = must(store::query_rows<std::string>(db, "SELECT folder FROM account ORDER BY folder"));
        int known = 0;
        int statements_known = 0;
        for (const auto& [folder] : folders) {
            const auto read = must(ledger::balance::load_history(db, folder));
            const auto summed = must(ledger::balance::load_history(db, book, folder));
            const auto statements_read = must(ledger::balance::load_statement_history(db, folder));
            const auto statements_summed = must(ledger::balance::load_statement_history(db, book, folder));
            for (Day day = day::from_ymd(2023, 12, 25); day <= day::from_ymd(2024, 7, 10); day = day::add_days(day, 2)) {
                // The plain read is the reference for the read through the book. ASSERT stops at
                // the first differing day and so avoids a flood of repeats.
                const auto direct = shown(must(ledger::balance::history_at(read, day)));
                ASSERT_EQ(shown(must(ledger::balance::history_at(summed, day))), direct)
                    << folder << " " << notation::day_text(day);
                known += direct != "unknown";
                const auto statements = shown(must(ledger::balance::statement_history_at(statements_read, day)));
                ASSERT_EQ(shown(must(ledger::balance::statement_history_at(statements_summed, day))), statements)
                    << folder << " " << notation::day_text(day);
                statements_known += statements != "unknown";
            }
            EXPECT_EQ(entry_text(must(ledger::snapshots::list(db, book, folder))),
                      entry_text(must(ledger::snapshots::list(db, folder))))
                << folder;
            EXPECT_EQ(mismatch_text(must(ledger::snapshots::mismatches(db, book, folder))),
                      mismatch_text(must(ledger::snapshots::mismatches(db, folder))))
                << folder;
        }
        EXPECT_GT(known, 100);
        EXPECT_GT(statements_known, 100);
    }
}

}  // namespace
}  // namespace korvelin
