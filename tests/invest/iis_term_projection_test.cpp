// An individual investment account carried to the end of its term, as is and with the
// cap filled every year, and what closing it now would cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/iis.hpp"
#include "invest/xirr.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest::iis {
namespace {

using testing::iso_day;
using testing::must;

// Checks three calculations that build on each other. grown carries an amount from one day to
// another at a yearly rate, outcome sets deposits and refunds against a final value and derives
// returns with and without the refunds, and project_term combines them into an as-is scenario, a
// scenario with the cap filled, and the cost of closing early. Results are in whole roubles, and
// today is fixed at 10 June 2025.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

const Day kToday = iso_day("2025-06-10");

// The refunds are 13 % of each year's deposits, 13 000 and 19 500, and full_refund is 13 % of a
// 400 000 cap. With 150 000 already paid in during 2025, 250 000 of room is left.
TermInput input(std::optional<double> rate, std::string_view end) {
    return {.rate = rate,
            .deposits = {{iso_day("2024-03-01"), dec("100000")}, {iso_day("2025-02-01"), dec("150000")}},
            .refunds = {{2024, dec("13000")}, {2025, dec("19500")}},
            .value_now = dec("270000.60"),
            .full_refund = dec("52000"),
            .end = iso_day(end)};
}

TEST(IisTermProjection, WithoutARateValuesStayAtFace) {
    const Term t = project_term(input(std::nullopt, "2029-03-01"), kToday);
    EXPECT_FALSE(t.rate);
    EXPECT_EQ(t.end, iso_day("2029-03-01"));
    EXPECT_EQ(t.as_is.value_end, dec("270001"));
    EXPECT_EQ(t.as_is.contributed, dec("250000"));
    EXPECT_EQ(t.as_is.refunds, dec("32500"));
    // Income is taken from the rounded end value, 270 001 - 250 000.
    EXPECT_EQ(t.as_is.income, dec("20001"));
    // Room of 250 000 today, then 15 January of 2026, 2027 and 2028; 2029 gets nothing.
    EXPECT_EQ(t.full.contributed, dec("1700000"));
    // The same 1 450 000 of new money is added to the value at face: 270 001 + 250 000 + 3 x 400
    // 000.
    EXPECT_EQ(t.full.value_end, dec("1720001"));
    // This year's refund replaced by a whole cap's, then one a year.
    EXPECT_EQ(t.full.refunds, dec("221000"));
    EXPECT_EQ(t.early_cost, dec("35100"));  // 32 500 + 13 % of 20 000.60
}

TEST(IisTermProjection, ATermEndingNextYearAddsOnlyTodaysRoom) {
    // 15 January 2026 falls before this end, yet the closing year gets no contribution: 250 000 +
    // 250 000 = 500 000. Refunds are 13 000 for 2024 and a whole 52 000 for 2025.
    const Term t = project_term(input(std::nullopt, "2026-02-01"), kToday);
    EXPECT_EQ(t.full.contributed, dec("500000"));
    EXPECT_EQ(t.full.refunds, dec("65000"));
}

TEST(IisTermProjection, ACapAlreadyFilledAddsNothingThisYear) {
    TermInput in = input(std::nullopt, "2026-02-01");
    // This brings the 2025 deposits to 150 000 + 250 000 = 400 000, so no room is left and both
    // scenarios must end at the same value.
    in.deposits.push_back({iso_day("2025-03-01"), dec("250000")});
    const Term t = project_term(in, kToday);
    EXPECT_EQ(t.full.contributed, dec("500000"));
    EXPECT_EQ(t.full.refunds, dec("32500"));  // this year's entry kept as it was
    EXPECT_EQ(t.full.value_end, t.as_is.value_end);
}

TEST(IisTermProjection, ARefundDueAfterTheEndIsDatedOnTheEnd) {
    // The 2025 refund is due 1 May 2026, after the end of 2026-02-01.
    const std::vector<Deposit> deposits{{iso_day("2025-01-10"), dec("100000")}};
    const Outcome o = outcome(deposits, {{2025, dec("13000")}}, dec("110000"), iso_day("2026-02-01"));
    const auto expected = xirr({{iso_day("2025-01-10"), -100000.0}, {iso_day("2026-02-01"), 110000.0},
                                {iso_day("2026-02-01"), 13000.0}});
    ASSERT_TRUE(o.xirr_with);
    ASSERT_TRUE(expected);
    EXPECT_DOUBLE_EQ(*o.xirr_with, *expected * 100.0);
    ASSERT_TRUE(o.xirr_without);
    EXPECT_LT(*o.xirr_without, *o.xirr_with);
}

TEST(IisTermProjection, WithoutRefundsBothReturnsAgree) {
    // With no refunds the two flow lists are identical, so exact equality holds. Two empty results
    // would also compare equal, which is why the presence check follows.
    const Outcome o = outcome({{iso_day("2024-01-10"), dec("100000")}}, {}, dec("120000"), iso_day("2027-01-10"));
    EXPECT_EQ(o.xirr_with, o.xirr_without);
    ASSERT_TRUE(o.xirr_with);
    EXPECT_EQ(o.refunds, Decimal{});
    // No deposits means no negative flow, so neither return exists even though the final value is
    // positive.
    const Outcome none = outcome({}, {}, dec("120000"), iso_day("2027-01-10"));
    EXPECT_FALSE(none.xirr_with);
    EXPECT_FALSE(none.xirr_without);
}

TEST(IisTermProjection, AValueBelowItsContributionsCostsTheRefundsOnly) {
    TermInput in = input(10.0, "2029-03-01");
    // The account is 50 000 below its contributions. The gain is floored at zero; otherwise 13 %
    // of the loss would cut the cost to 32 500 - 6 500 = 26 000.
    in.value_now = dec("200000");
    EXPECT_EQ(project_term(in, kToday).early_cost, dec("32500"));
}

TEST(IisTermProjection, GrowthCountsCalendarDaysOverThreeHundredSixtyFive) {
    const Day end = iso_day("2025-03-01");
    EXPECT_EQ(grown(dec("100000"), day::add_days(end, -365), end, 10.0), dec("110000"));
    const Decimal leap = grown(dec("100000"), iso_day("2024-02-29"), end, 10.0);  // 366 days
    EXPECT_GT(leap, dec("110000"));
    // Without a rate only rounding is left, and halves go to the even rouble: 100 000.50 becomes
    // 100 000, while 100 001.50 on the next line becomes 100 002. That line has a rate but zero
    // days, so its growth factor is 1.
    EXPECT_EQ(grown(dec("100000.50"), iso_day("2024-02-29"), end, std::nullopt), dec("100000"));
    EXPECT_EQ(grown(dec("100001.50"), end, end, 10.0), dec("100002"));
    EXPECT_EQ(grown(dec("5"), iso_day("2026-01-01"), end, 10.0), dec("5"));  // after the end nothing grows
}

TEST(IisTermProjection, WithARateTheFullScenarioGrowsEachContribution) {
    const Term t = project_term(input(10.0, "2027-06-10"), kToday);
    ASSERT_TRUE(t.rate);
    EXPECT_EQ(*t.rate, 10.0);
    EXPECT_EQ(t.as_is.value_end, grown(dec("270000.60"), kToday, t.end, 10.0));
    // Every part is grown from its own day and rounded before it is added, so the expected sum
    // must be built the same way; rounding once at the end could differ by a rouble. 2027 is the
    // closing year and adds no contribution.
    Decimal expected = grown(dec("270000.60"), kToday, t.end, 10.0);
    expected = must(expected.add(grown(dec("250000"), kToday, t.end, 10.0)));
    expected = must(expected.add(grown(dec("400000"), iso_day("2026-01-15"), t.end, 10.0)));
    EXPECT_EQ(t.full.value_end, expected);
    ASSERT_TRUE(t.full.xirr_with);
    ASSERT_TRUE(t.full.xirr_without);
    EXPECT_GT(*t.full.xirr_with, *t.full.xirr_without);
}

}  // namespace
}  // namespace korvelin::invest::iis
