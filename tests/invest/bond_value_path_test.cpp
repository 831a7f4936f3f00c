// The clean value of a bond position kept to the end: today, each month start and the
// last flow day.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "notation/money.hpp"
#include "invest/hold.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest::hold {
namespace {

using metrics::BondCashFlow;
using testing::must;
using testing::ymd;
using Kind = metrics::BondCashFlowKind;

Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// The amounts are for the whole position, not for one bond: two bonds of 1000 are redeemed by one
// flow of 2000. Coupon pay below is per bond and gets multiplied by the quantity.
BondCashFlow flow(std::string_view amount, Day date, Kind kind) { return {dec(amount), date, kind, false}; }

store::BondCoupon coupon(Day day, std::string_view pay, std::int64_t period) {
    store::BondCoupon c;
    c.day = day;
    c.pay = dec(pay);
    c.period = period;
    return c;
}

// Pairs a day with its money text, so that paths are compared to the kopeck and the long fractions
// of an accrual need not be spelled out.
struct Shown {
    Day day;
    std::string value;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown
// and keep this name; without it a failed comparison prints raw bytes instead of days and sums.
void PrintTo(const Shown& s, std::ostream* os) { *os << day::iso(s.day) << " " << s.value; }

std::vector<Shown> shown(const std::vector<ValuePoint>& path) {
    std::vector<Shown> out;
    for (const auto& p : path) out.push_back({p.day, notation::money_text(p.value)});
    return out;
}

TEST(BondValuePath, AtRateZeroEveryMonthStartIsTheRedemptionLessThatDaysAccrual) {
    // Two bonds; the coupon of 30 a bond runs 182 days from 2023-12-29 to the redemption.
    const std::vector<BondCashFlow> flows = {flow("2000", ymd(2024, 6, 28), Kind::Redemption)};
    const std::vector<store::BondCoupon> coupons = {coupon(ymd(2024, 6, 28), "30", 182)};
    const HeldBond bond{.flows = flows, .coupons = coupons, .quantity = dec("2")};
    const auto path = value_path(bond, 0.0, ymd(2024, 3, 20));
    // With no discounting only the accrual moves the value. On 20 March 82 of the 182 days have
    // passed: 2 × 30 × 82 / 182 = 27.03, and 2000 − 27.03 = 1972.97. By 1 June it is 155 days and
    // 51.10 off. On the redemption day nothing is taken off.
    EXPECT_EQ(shown(path), (std::vector<Shown>{{ymd(2024, 3, 20), "1972.97"},
                                                {ymd(2024, 4, 1), "1969.01"},
                                                {ymd(2024, 5, 1), "1959.12"},
                                                {ymd(2024, 6, 1), "1948.90"},
                                                {ymd(2024, 6, 28), "2000.00"}}));
    // The rows above match rounded text; this holds the last point to the exact decimal.
    EXPECT_EQ(path.back().value, dec("2000"));
}

TEST(BondValuePath, ALastFlowUpToTheNextFirstGivesTodayAndTheLastDayOnly) {
    // The second date is a month start and the last flow day at once, and must give one point, not
    // two.
    for (const Day last : {ymd(2024, 3, 25), ymd(2024, 4, 1)}) {
        const std::vector<BondCashFlow> flows = {flow("1000", last, Kind::Redemption)};
        const HeldBond bond{.flows = flows, .coupons = {}, .quantity = dec("1")};
        const auto path = value_path(bond, 12.0, ymd(2024, 3, 20));
        ASSERT_EQ(path.size(), 2u) << day::iso(last);
        EXPECT_EQ(path[0].day, ymd(2024, 3, 20));
        // The flow is zero days away on its own day, so the rate of 12 leaves the 1000
        // undiscounted.
        EXPECT_EQ(path[1], (ValuePoint{last, dec("1000")}));
    }
}

TEST(BondValuePath, TodayOnTheFirstStepsToTheNextFirst) {
    const std::vector<BondCashFlow> flows = {flow("1000", ymd(2024, 6, 15), Kind::Redemption)};
    const HeldBond bond{.flows = flows, .coupons = {}, .quantity = dec("1")};
    std::vector<Day> days;
    for (const auto& p : value_path(bond, 8.0, ymd(2024, 3, 1))) days.push_back(p.day);
    // 1 March appears once, as today; the month starts begin with the one strictly after it.
    EXPECT_EQ(days, (std::vector<Day>{ymd(2024, 3, 1), ymd(2024, 4, 1), ymd(2024, 5, 1), ymd(2024, 6, 1),
                                      ymd(2024, 6, 15)}));
}

TEST(BondValuePath, OnACouponDayTheValueIsThePresentValueAlone) {
    const std::vector<BondCashFlow> flows = {flow("35", ymd(2024, 10, 1), Kind::Coupon),
                                             flow("1000", ymd(2024, 10, 1), Kind::Redemption)};
    // The second period runs the 183 days from 1 April to 1 October, so on 1 April its accrual is
    // zero. The April coupon is left out of the flows and serves the accrual only.
    const std::vector<store::BondCoupon> coupons = {coupon(ymd(2024, 4, 1), "35", 183),
                                                    coupon(ymd(2024, 10, 1), "35", 183)};
    const HeldBond bond{.flows = flows, .coupons = coupons, .quantity = dec("1")};
    const auto path = value_path(bond, 10.0, ymd(2024, 3, 20));
    ASSERT_GE(path.size(), 2u);
    ASSERT_EQ(path[1].day, ymd(2024, 4, 1));
    // The path takes the rate in percent, 10.0, while value_at takes the fraction 0.10; the base
    // is 1.1 in both. This comes to about 986.70.
    const double present = 1035.0 / std::pow(1.1, 183.0 / 365.0);
    EXPECT_EQ(notation::money_text(path[1].value), notation::money_text(must(Decimal::parse(std::to_string(present)))));
    // The day before, nearly a whole coupon has accrued and is taken off.
    const Decimal before = value_at(bond, 0.10, ymd(2024, 3, 31));
    // On 31 March 182 of 183 days have accrued, about 34.81, which brings the value down to
    // roughly 951.6.
    EXPECT_LT(before, dec("1000"));
    EXPECT_EQ(value_at(bond, 0.10, ymd(2024, 4, 1)), path[1].value);
}

TEST(BondValuePath, TheLastPointHoldsThePrincipalWithoutThatDaysCoupon) {
    const std::vector<BondCashFlow> flows = {flow("70", ymd(2024, 9, 1), Kind::Coupon),
                                             flow("70", ymd(2025, 3, 1), Kind::Coupon),
                                             flow("600", ymd(2025, 3, 1), Kind::Amortisation),
                                             flow("1400", ymd(2025, 3, 1), Kind::Redemption)};
    const HeldBond bond{.flows = flows, .coupons = {}, .quantity = dec("2")};
    const auto path = value_path(bond, 9.5, ymd(2024, 3, 20));
    ASSERT_FALSE(path.empty());
    // Amortisation and redemption of the same day add up, 600 + 1400, and the 70 coupon paid with
    // them stays out. The amounts already cover both bonds, so the quantity must not double them.
    EXPECT_EQ(path.back(), (ValuePoint{ymd(2025, 3, 1), dec("2000")}));
    EXPECT_EQ(path.size(), 13u);  // today, 2024-04-01 … 2025-02-01 and the last day
}

TEST(BondValuePath, NoFlowsNoPathAndAnUnboundedValueCountsAsZero) {
    const HeldBond none{.flows = {}, .coupons = {}, .quantity = dec("1")};
    EXPECT_TRUE(value_path(none, 10.0, ymd(2024, 3, 20)).empty());
    // A discount base of zero makes the present value infinite: it counts as 0, so only
    // the accrued interest is left, taken off.
    const std::vector<BondCashFlow> flows = {flow("1000", ymd(2024, 6, 28), Kind::Redemption)};
    const std::vector<store::BondCoupon> coupons = {coupon(ymd(2024, 6, 28), "30", 182)};
    const HeldBond bond{.flows = flows, .coupons = coupons, .quantity = dec("1")};
    // The base is 1 + (−1) = 0, and dividing by a power of it gives infinity. What remains is the
    // accrual of 82 days, 30 × 82 / 182 = 13.52, with a minus sign.
    EXPECT_EQ(notation::money_text(value_at(bond, -1.0, ymd(2024, 3, 20))), "-13.52");
}

}  // namespace
}  // namespace korvelin::invest::hold
