#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/day.hpp"
#include "ledger/report.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::march;

using Spans = std::vector<std::pair<Day, Day>>;

struct StatementGaps : ::testing::Test {
    StatementGaps() {
        ledger.account("t-bank/karta", "Карта", "40817810000000000001");
        ledger.account("alfa/tekushchiy", "Текущий", "40817810000000000002");
    }

    // One stored statement of the account over [from, to].
    void covered(std::string_view folder, Day from, Day to, std::optional<std::int64_t> opening = std::nullopt) {
        testing::must(ledger.db().execute("INSERT INTO statement(account, contract, currency, period_from, covered_to, opening, "
                     "file_sha256, imported_at) VALUES (?, 'договор', 'RUB', ?, ?, ?, ?, '2024-04-01')",
                     folder, fmt::day_text(from), fmt::day_text(to), opening, "sha-" + std::to_string(++files)));
    }

    ledger::CoverageGaps gaps(Day start = march(1), Day end = march(31)) {
        return testing::must(ledger::report::statement_periods(ledger.db(), start, end));
    }

    testing::TestLedger ledger;
    int files = 0;
};

TEST_F(StatementGaps, DaysBeforeAndAfterAStatement) {
    covered("t-bank/karta", march(5), march(20), 150000);
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"t-bank/karta", Spans{{march(1), march(4)}, {march(21), march(31)}}}}));
}

TEST_F(StatementGaps, OpeningAtZeroMeansNothingMissingBefore) {
    covered("t-bank/karta", march(5), march(20), 0);
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"t-bank/karta", Spans{{march(21), march(31)}}}}));
}

TEST_F(StatementGaps, OnlyTheEarliestStatementOpeningCounts) {
    covered("t-bank/karta", march(3), march(10), 500);
    covered("t-bank/karta", march(15), march(31), 0);  // a zero later on is just an empty account
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"t-bank/karta", Spans{{march(1), march(2)}, {march(11), march(14)}}}}));
}

TEST_F(StatementGaps, OverlappingStatementsNeverMoveTheCursorBack) {
    covered("t-bank/karta", march(1), march(20));
    covered("t-bank/karta", march(3), march(10));  // nested
    covered("t-bank/karta", march(15), march(25));  // overlapping
    covered("t-bank/karta", march(28), march(29));
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"t-bank/karta", Spans{{march(26), march(27)}, {march(30), march(31)}}}}));
}

TEST_F(StatementGaps, FullyCoveredAccountIsAbsent) {
    covered("t-bank/karta", day::from_ymd(2024, 2, 10), march(12));
    covered("t-bank/karta", march(13), day::from_ymd(2024, 4, 30));
    covered("alfa/tekushchiy", march(2), march(31));
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"alfa/tekushchiy", Spans{{march(1), march(1)}}}}));
}

TEST_F(StatementGaps, StatementsOutsideThePeriod) {
    covered("t-bank/karta", day::from_ymd(2024, 1, 1), day::from_ymd(2024, 1, 31));
    covered("alfa/tekushchiy", day::from_ymd(2024, 4, 1), day::from_ymd(2024, 4, 30));
    EXPECT_EQ(gaps(), (ledger::CoverageGaps{{"alfa/tekushchiy", Spans{{march(1), march(31)}}},
                                            {"t-bank/karta", Spans{{march(1), march(31)}}}}));
}

TEST_F(StatementGaps, AccountOpenedAfterThePeriodMissesNothing) {
    covered("t-bank/karta", day::from_ymd(2024, 4, 5), day::from_ymd(2024, 4, 30), 0);
    EXPECT_EQ(gaps(), ledger::CoverageGaps{});
}

TEST_F(StatementGaps, NoStatementsNoGaps) { EXPECT_EQ(gaps(), ledger::CoverageGaps{}); }

TEST_F(StatementGaps, BadStoredDayFailsWithItsText) {
    covered("t-bank/karta", march(5), march(20));
    ledger.sql("UPDATE statement SET covered_to = '2024-02-30'");
    auto result = ledger::report::statement_periods(ledger.db(), march(1), march(31));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("не дата 2024-02-30: ")) << result.error();
}

}  // namespace
}  // namespace korvelin
