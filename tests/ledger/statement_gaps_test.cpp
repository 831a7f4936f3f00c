#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "notation/day.hpp"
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
                     folder, notation::day_text(from), notation::day_text(to), opening, "sha-" + std::to_string(++files)));
    }

    // Statements stored out of order, nested, overlapping, touching and apart, the
    // earliest of one account opened at zero; in the days of 2024 given by `d`.
    static Day d(int month, int day_of_month) {
        return day::from_ymd(2024, static_cast<unsigned>(month), static_cast<unsigned>(day_of_month));
    }
    void mixed_statements() {
        covered("t-bank/karta", d(3, 15), d(3, 25));
        covered("t-bank/karta", d(1, 10), d(2, 20), 0);
        covered("t-bank/karta", d(2, 1), d(2, 10));  // nested in the one before
        covered("t-bank/karta", d(2, 21), d(3, 5));  // touching it
        covered("t-bank/karta", d(3, 1), d(3, 2));   // nested, ending before its outer one
        covered("t-bank/karta", d(5, 1), d(5, 31));
        covered("alfa/tekushchiy", d(2, 1), d(2, 29), 70000);
        covered("alfa/tekushchiy", d(4, 1), d(4, 30));
    }

    // Each period asked of each account, the one without statements too: starting
    // before, across and after all of the mixed statements, of lengths short and long.
    template <class Ask>
    static void each_period(Ask&& ask) {
        for (Day start = d(1, 1); start <= d(6, 10); start = day::add_days(start, 3))
            for (int length : {0, 1, 4, 9, 20, 45, 100})
                for (const std::string account : {"t-bank/karta", "alfa/tekushchiy", "нет/такого"})
                    ask(account, start, day::add_days(start, length), length);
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

// The quick question of the snapshot checks answers as the whole list of gaps does,
// over statements stored out of order, nested, overlapping, touching and apart, an
// earliest one opened at zero, and periods before, across and after all of them.
TEST_F(StatementGaps, HasGapAgreesWithTheGapsOfEveryPeriod) {
    mixed_statements();
    const ledger::report::StatementCoverage coverage = testing::must(ledger::report::read_coverage(ledger.db()));
    int with_gap = 0, without = 0;
    each_period([&](const std::string& account, Day start, Day end, int) {
        const bool expected = gaps(start, end).contains(account);
        EXPECT_EQ(ledger::report::has_gap(coverage, account, start, end), expected)
            << account << " " << notation::day_text(start) << ".." << notation::day_text(end);
        ++(expected ? with_gap : without);
    });
    EXPECT_GT(with_gap, 50);
    EXPECT_GT(without, 50);
}

// An account's statements read for a range answer every period within it that begins
// no earlier than the range as all of them do, and beyond the first and the one
// reaching furthest before the range only those beginning within it are read.
TEST_F(StatementGaps, ARangeReadAnswersWithinTheRangeAsTheWholeRead) {
    mixed_statements();
    const ledger::report::StatementCoverage whole = testing::must(ledger::report::read_coverage(ledger.db()));
    int with_gap = 0, without = 0;
    each_period([&](const std::string& account, Day start, Day end, int length) {
        const ledger::report::StatementCoverage part =
            testing::must(ledger::report::read_coverage(ledger.db(), account, start, end));
        std::size_t within = 0;
        if (const auto all = whole.find(account); all != whole.end())
            for (const ledger::report::CoveredSpan& s : all->second) within += s.from >= start && s.from <= end;
        const auto read = part.find(account);
        EXPECT_LE(read == part.end() ? 0 : read->second.size(), within + 2)
            << account << " " << notation::day_text(start) << ".." << notation::day_text(end);
        for (Day from = start; from <= end; from = day::add_days(from, std::max(1, length / 3)))
            for (const Day to : {from, std::min(day::add_days(from, length / 2), end), end}) {
                const bool expected = ledger::report::has_gap(whole, account, from, to);
                EXPECT_EQ(ledger::report::has_gap(part, account, from, to), expected)
                    << account << " read " << notation::day_text(start) << ".." << notation::day_text(end)
                    << ", asked " << notation::day_text(from) << ".." << notation::day_text(to);
                ++(expected ? with_gap : without);
            }
    });
    EXPECT_GT(with_gap, 100);
    EXPECT_GT(without, 100);
}

// The feed's check of the statements fails exactly as their full read does, and
// passes where it passes.
TEST_F(StatementGaps, CheckFailsAsTheReadFails) {
    covered("t-bank/karta", march(5), march(20), 1000);
    covered("alfa/tekushchiy", march(1), march(31));
    EXPECT_TRUE(ledger::report::check_coverage(ledger.db()));
    const std::vector<std::string> spoilt = {
        "UPDATE statement SET covered_to = '2024-02-30' WHERE account = 'alfa/tekushchiy'",
        "UPDATE statement SET period_from = ' 2024-03-01' WHERE account = 't-bank/karta'",
        "UPDATE statement SET opening = 'много' WHERE account = 't-bank/karta'",
        "UPDATE statement SET opening = 10.5 WHERE account = 't-bank/karta'",
        "UPDATE statement SET period_from = 20240301 WHERE account = 'alfa/tekushchiy'",
    };
    for (const std::string& sql : spoilt) {
        testing::TestLedger other;
        other.account("t-bank/karta", "Карта", "40817810000000000001");
        other.account("alfa/tekushchiy", "Текущий", "40817810000000000002");
        testing::must(other.db().execute(
            "INSERT INTO statement(account, contract, currency, period_from, covered_to, opening, file_sha256, "
            "imported_at) VALUES ('t-bank/karta', 'договор', 'RUB', '2024-03-05', '2024-03-20', 1000, 'a', "
            "'2024-04-01'), ('alfa/tekushchiy', 'договор', 'RUB', '2024-03-01', '2024-03-31', NULL, 'b', "
            "'2024-04-01')"));
        other.sql(sql);
        const auto read = ledger::report::read_coverage(other.db());
        const Status checked = ledger::report::check_coverage(other.db());
        ASSERT_FALSE(read) << sql;
        ASSERT_FALSE(checked) << sql;
        EXPECT_EQ(checked.error(), read.error()) << sql;
    }
}

// The spans kept with a book answer as a fresh read did when the book was built; a
// later write is met by the next book, as every write drops the cached one. A read that
// fails is not kept: each asker meets the failure, and the book serves once it reads.
TEST_F(StatementGaps, KeptSpansAreTheBooksOwnAndAFailureIsNotKept) {
    covered("t-bank/karta", march(5), march(20), 1000);
    const ledger::Book book = ledger.book();
    EXPECT_EQ(testing::must(ledger::report::statement_periods(ledger.db(), book, march(1), march(31))), gaps());
    EXPECT_TRUE(ledger::report::check_coverage(ledger.db(), book));

    covered("alfa/tekushchiy", march(10), march(12));
    EXPECT_EQ(testing::must(ledger::report::statement_periods(ledger.db(), book, march(1), march(31))),
              (ledger::CoverageGaps{{"t-bank/karta", Spans{{march(1), march(4)}, {march(21), march(31)}}}}));
    EXPECT_EQ(testing::must(ledger::report::statement_periods(ledger.db(), ledger.book(), march(1), march(31))),
              gaps());

    ledger.sql("UPDATE statement SET covered_to = '2024-02-30' WHERE account = 'alfa/tekushchiy'");
    const ledger::Book spoilt = ledger.book();
    for (int ask = 0; ask < 2; ++ask) {
        const Status checked = ledger::report::check_coverage(ledger.db(), spoilt);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), ledger::report::read_coverage(ledger.db()).error());
        EXPECT_FALSE(ledger::report::statement_periods(ledger.db(), spoilt, march(1), march(31)));
    }
    ledger.sql("UPDATE statement SET covered_to = '2024-03-12' WHERE account = 'alfa/tekushchiy'");
    EXPECT_TRUE(ledger::report::check_coverage(ledger.db(), spoilt));
    EXPECT_EQ(testing::must(ledger::report::statement_periods(ledger.db(), spoilt, march(1), march(31))), gaps());
}

}  // namespace
}  // namespace korvelin
