// The bond part of the portfolio summed, and its payments by month and by year.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/bond_summary.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest {
namespace {

using testing::iso_day;
using testing::must;

// Amounts are built from text, so a fraction such as 0.05 is exact and the expected sums can be
// compared to the last digit.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// The last field marks a repayment of principal: false here, true in `repaid`. It decides whether
// an amount goes into the coupons or the principal column.
ScheduledFlow coupon(std::string_view day, std::string_view amount) { return {iso_day(day), dec(amount), false}; }
ScheduledFlow repaid(std::string_view day, std::string_view amount) { return {iso_day(day), dec(amount), true}; }

// The defaults describe a holding that adds only its value and its flows. Tests that need
// potential figures set them afterwards.
BondHolding holding(std::string_view value, std::vector<ScheduledFlow> flows, std::string_view coupons_year = "0",
                    bool estimated = false) {
    return {.value = dec(value),
            .flows = std::move(flows),
            .coupons_year = dec(coupons_year),
            .potential = dec("0"),
            .potential_net = dec("0"),
            .estimated = estimated};
}

const Day kToday = iso_day("2025-11-20");

// The first month is today's own and the last is 23 months on: 2025-11 to 2027-10. The coupon of
// 2027-11-01 therefore misses the window by one day.
TEST(CouponCalendar, TwentyFourMonthsFromTodaysAndEveryYear) {
    const auto calendar = coupon_calendar(
        {holding("1000", {coupon("2025-11-25", "10"), coupon("2026-03-01", "20"), repaid("2026-03-15", "500"),
                          coupon("2027-11-01", "30"), coupon("2024-12-31", "1")})},
        kToday);
    ASSERT_EQ(calendar.months.size(), 24u);
    EXPECT_EQ(calendar.months.front().month, "2025-11");
    EXPECT_EQ(calendar.months.back().month, "2027-10");
    EXPECT_EQ(calendar.months[1].month, "2025-12");
    EXPECT_EQ(calendar.months[2].month, "2026-01");
    EXPECT_EQ(calendar.months[0], (records::CouponMonth{"2025-11", "10.00", "0.00"}));
    // Counting from November as 0, March 2026 is 4. Its coupon and its repayment share one row but
    // stay in separate columns; April, without flows, still gets a row of zeros.
    EXPECT_EQ(calendar.months[4], (records::CouponMonth{"2026-03", "20.00", "500.00"}));
    EXPECT_EQ(calendar.months[5], (records::CouponMonth{"2026-04", "0.00", "0.00"}));
    // 2027-11 and the past flow fall outside the months but count in their years.
    const std::vector<records::CouponMonth> years{
        {"2024", "1.00", "0.00"}, {"2025", "10.00", "0.00"}, {"2026", "20.00", "500.00"}, {"2027", "30.00", "0.00"}};
    // Years come in ascending order, and only those with a flow are present. 2025 holds just the
    // 10 of November.
    EXPECT_EQ(calendar.years, years);
}

TEST(CouponCalendar, WithoutHoldingsZeroMonthsNoYearsNoSummary) {
    const auto calendar = coupon_calendar({}, kToday);
    ASSERT_EQ(calendar.months.size(), 24u);
    for (const auto& m : calendar.months) {
        EXPECT_EQ(m.coupons, "0.00");
        EXPECT_EQ(m.principal, "0.00");
    }
    EXPECT_TRUE(calendar.years.empty());
    // A macro point is passed in and still no summary comes back: the rates alone do not make one
    // when nothing is held.
    const auto [summary, yield] = bond_summary({}, cbr::MacroPoint{"2025-10", dec("16.5"), dec("8.0")}, kToday);
    EXPECT_FALSE(summary);
    EXPECT_FALSE(yield);
}

TEST(CouponCalendar, YearRowsWriteANegativeYearWithItsSign) {
    // The year is written as a plain number, not padded to four digits, so -5 stays "-5". The
    // empty sums given for 2027 still make a row.
    const auto rows = year_rows({{-5, {dec("1"), dec("2")}}, {2027, {}}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].month, "-5");
    EXPECT_EQ(rows[1].month, "2027");
}

TEST(CouponCalendar, NetCouponsAreRoundedHalfToEven) {
    // The net figure is 0.87 of the gross: 1000 gives 870.00, 0.05 gives 0.0435 and shows 0.04,
    // 0.15 gives 0.1305 and shows 0.13. The second holding adds value but no coupons.
    const struct {
        const char* coupons_year;
        const char* shown;
        const char* net;
    } cases[] = {{"1000", "1000.00", "870.00"}, {"0.05", "0.05", "0.04"}, {"0.15", "0.15", "0.13"}};
    for (const auto& c : cases) {
        const auto [summary, yield] =
            bond_summary({holding("500", {}, c.coupons_year), holding("500", {}, "0")}, std::nullopt, kToday);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->coupons_year, c.shown);
        EXPECT_EQ(summary->coupons_year_net, c.net) << c.coupons_year;
    }
}

TEST(CouponCalendar, SummarySumsTheCardsAndTakesTheMonth) {
    // The two holdings differ so that each total shows its rule: values add to 3000.50 and
    // potentials to 50 - 10 = 40. The horizon is the latest flow of either, 2028-01-10 from b, and
    // one estimated holding is enough to mark the whole summary.
    BondHolding a = holding("1000", {coupon("2026-05-20", "50"), repaid("2026-11-20", "1000")}, "50");
    a.potential = dec("50");
    a.potential_net = dec("43.5");
    BondHolding b = holding("2000.5", {coupon("2028-01-10", "70")}, "0", true);
    b.potential = dec("-10");
    b.potential_net = dec("-12");
    const auto [summary, yield] = bond_summary({a, b}, cbr::MacroPoint{"2025-10", dec("16.5"), dec("7.7")}, kToday);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->bonds_value, "3000.50");
    EXPECT_EQ(summary->potential, "40.00");
    // 43.5 - 12 = 31.5, whereas 0.87 of the total 40 would be 34.80.
    EXPECT_EQ(summary->potential_net, "31.50");  // the cards' own figures, not 0.87 of potential
    EXPECT_EQ(summary->horizon, "2028-01-10");
    EXPECT_TRUE(summary->estimated);
    EXPECT_EQ(summary->macro_month, "2025-10");
    EXPECT_EQ(summary->key_rate, 16.5);
    EXPECT_EQ(summary->inflation, 7.7);
    EXPECT_EQ(summary->ytm, yield);
}

TEST(CouponCalendar, OneYearAtTenPercentAndNothingWithoutFlows) {
    // From 2025-11-20 to 2026-11-20 is 365 days, so 1000 growing to 1100 is a yield of 10. The
    // figure is in percent, not a fraction, and it is returned both in the summary and beside it.
    const auto [summary, yield] =
        bond_summary({holding("1000", {repaid("2026-11-20", "1100")})}, std::nullopt, kToday);
    ASSERT_TRUE(summary);
    ASSERT_TRUE(summary->ytm);
    EXPECT_NEAR(*summary->ytm, 10.0, 0.01);
    EXPECT_EQ(summary->ytm, yield);
    EXPECT_FALSE(summary->inflation);
    EXPECT_FALSE(summary->key_rate);
    EXPECT_FALSE(summary->macro_month);

    // Holdings without any flows still get a summary, unlike an empty list; only the figures that
    // need a payment date, the horizon and the yield, stay empty.
    const auto [empty, none] = bond_summary({holding("1000", {}), holding("5", {})}, std::nullopt, kToday);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->horizon);
    EXPECT_FALSE(empty->ytm);
    EXPECT_FALSE(none);
    EXPECT_FALSE(empty->estimated);
}

TEST(CouponCalendar, WhateverIsNoCouponRepaysNominal) {
    using metrics::BondCashFlowKind;
    // A card flow puts the amount first and the day second, a ScheduledFlow the other way round.
    // The day and amount of the last flow are checked for that reason, as well as the principal
    // flag.
    const std::vector<metrics::BondCashFlow> card{
        {dec("25"), iso_day("2026-01-10"), BondCashFlowKind::Coupon, true},
        {dec("300"), iso_day("2026-01-10"), BondCashFlowKind::Amortisation, false},
        {dec("700"), iso_day("2027-01-10"), BondCashFlowKind::Redemption, false}};
    const std::vector<ScheduledFlow> flows = scheduled_flows(card);
    ASSERT_EQ(flows.size(), 3u);
    EXPECT_FALSE(flows[0].principal);
    EXPECT_TRUE(flows[1].principal);
    EXPECT_TRUE(flows[2].principal);
    EXPECT_EQ(flows[2].day, iso_day("2027-01-10"));
    EXPECT_EQ(flows[2].amount, dec("700"));
}

}  // namespace
}  // namespace korvelin::invest
