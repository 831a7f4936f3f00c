// The figures of one bond position from its parameters, coupons and events.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "invest/metrics.hpp"
#include "invest/xirr.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest::metrics {
namespace {

using testing::must;
using testing::ymd;
using Kind = BondCashFlowKind;

// Flows must lie after this day: a coupon or repayment of today counts as already received.
const Day kToday = ymd(2024, 3, 20);

Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// Sets only the day and the pay per bond. A pay of 0 stands for a coupon that is not fixed yet.
store::BondCoupon coupon(Day day, std::string_view pay) {
    store::BondCoupon c;
    c.day = day;
    c.pay = dec(pay);
    return c;
}
// A repayment of the nominal. Leaving out the pay keeps the field empty, which is not the same as
// 0: the last such event repays whatever remains.
store::BondEvent mty(Day day, std::optional<std::string_view> pay = std::nullopt) {
    store::BondEvent e;
    e.kind = "MTY";
    e.day = day;
    if (pay) e.pay = dec(*pay);
    return e;
}
// The amount is per bond or for the whole position, depending on which function the expected flow
// is compared with.
BondCashFlow flow(std::string_view amount, Day date, Kind kind, bool estimated = false) {
    return {dec(amount), date, kind, estimated};
}

// Either argument may be std::nullopt to leave the field empty; the defaults give a nominal of
// 1000 repaid 365 days after today.
store::BondInfo bond(std::optional<Day> maturity = ymd(2025, 3, 20), std::optional<std::string_view> nominal = "1000") {
    store::BondInfo b;
    b.uid = "B1";
    b.coupons_per_year = 2;
    b.maturity = maturity;
    if (nominal) b.nominal = dec(*nominal);
    return b;
}

// Two coupons of 40 paid, two to come, the nominal repaid with the last.
const std::vector<store::BondCoupon> kCoupons = {coupon(ymd(2023, 9, 20), "40"), coupon(kToday, "40"),
                                                 coupon(ymd(2024, 9, 20), "40"), coupon(ymd(2025, 3, 20), "40")};

// The defaults make a position of ten bonds bought at 950 and now at 980. Tests name only the
// fields they change, and an empty average means the purchase price is unknown.
struct Position {
    std::string quantity = "10";
    std::string price = "980";
    std::string nkd = "5";
    std::optional<std::string> average = "950";
};

// Turns the texts into decimals and computes for the fixed today, so each test states only what
// differs from the usual position.
BondFigures figures(const store::BondInfo& b, const std::vector<store::BondCoupon>& coupons,
                    const std::vector<store::BondEvent>& events, const Position& p = {}) {
    const BondMetricsInput input{.bond = b,
                                 .coupons = coupons,
                                 .events = events,
                                 .quantity = dec(p.quantity),
                                 .price = dec(p.price),
                                 .nkd = dec(p.nkd),
                                 .average = p.average ? std::optional(dec(*p.average)) : std::nullopt};
    return bond_metrics(input, kToday);
}

TEST(BondMetrics, FiguresOfAFixedCouponPosition) {
    const auto f = figures(bond(), kCoupons, {});
    // For the ten bonds: 40 × 10 twice, then 1000 × 10.
    const std::vector<BondCashFlow> flows = {flow("400", ymd(2024, 9, 20), Kind::Coupon),
                                             flow("400", ymd(2025, 3, 20), Kind::Coupon),
                                             flow("10000", ymd(2025, 3, 20), Kind::Redemption)};
    EXPECT_EQ(f.flows, flows);  // a coupon before the redemption of its day
    ASSERT_TRUE(f.coupon_rate && f.current_yield);
    // Two coupons of 40 a year on a nominal of 1000 make 8 %. The current yield divides the same
    // 80 by the clean price of 980, without the accrued 5.
    EXPECT_DOUBLE_EQ(*f.coupon_rate, 8.0);
    EXPECT_DOUBLE_EQ(*f.current_yield, 80.0 / 980.0 * 100.0);
    // The yield to maturity is that of one bond bought at the price with accrued interest, 980 + 5
    // = 985. xirr gives a fraction, hence the factor of 100 below.
    const auto ytm = xirr({{kToday, -985.0}, {ymd(2024, 9, 20), 40.0}, {ymd(2025, 3, 20), 40.0},
                           {ymd(2025, 3, 20), 1000.0}});
    ASSERT_TRUE(f.ytm && ytm);
    EXPECT_DOUBLE_EQ(*f.ytm, *ytm * 100.0);
    EXPECT_EQ(f.ytc, std::nullopt);
    ASSERT_TRUE(f.duration);
    // Most of the money comes after one year and a small coupon after half a year, so the weighted
    // time is a little under 1.
    EXPECT_GT(*f.duration, 0.9);
    EXPECT_LT(*f.duration, 1.0);
    EXPECT_EQ(f.coupons_year, dec("800"));
    ASSERT_TRUE(f.next_coupon);
    EXPECT_EQ(f.next_coupon->first, ymd(2024, 9, 20));
    EXPECT_EQ(f.next_coupon->second, dec("400"));
    EXPECT_EQ(f.potential, dec("950.00"));        // 800 + 10000 - 985 × 10
    // The tax is 104 on the coupons and 65 on the gain of 10 × (1000 - 950), so 950 - 169 = 781.
    EXPECT_EQ(f.potential_net, dec("781.00"));    // less 13 % of 800 coupons and 500 gain
    EXPECT_FALSE(f.estimated);
}

// Maturity, the last coupon and the repayment all fall on today, so no flow is left and the
// figures built on flows are empty. The potential is then only the cost, 3 × (1000 + 0.5) =
// 3001.50 with a minus, and no tax changes it.
TEST(BondMetrics, AMaturedBondHasNothingToCome) {
    const auto f = figures(bond(kToday), {coupon(ymd(2023, 9, 20), "40"), coupon(kToday, "40")}, {mty(kToday, "1000")},
                           {.quantity = "3", .price = "1000", .nkd = "0.5", .average = std::nullopt});
    EXPECT_TRUE(f.flows.empty());
    EXPECT_EQ(f.ytm, std::nullopt);
    EXPECT_EQ(f.ytc, std::nullopt);
    EXPECT_EQ(f.duration, std::nullopt);
    EXPECT_EQ(f.next_coupon, std::nullopt);
    EXPECT_EQ(f.coupons_year, Decimal{});
    EXPECT_EQ(f.potential, dec("-3001.50"));
    EXPECT_EQ(f.potential_net, dec("-3001.50"));
}

// The unfixed coupon of June takes the 35 paid today, and that of December the 50 fixed for
// September, not the 35 again. Both are marked as estimated.
TEST(BondMetrics, FloatingCouponsTakeTheLatestFixedPay) {
    const std::vector<store::BondCoupon> coupons = {coupon(ymd(2023, 9, 20), "30"), coupon(kToday, "35"),
                                                    coupon(ymd(2024, 6, 20), "0"), coupon(ymd(2024, 9, 20), "50"),
                                                    coupon(ymd(2024, 12, 20), "0")};
    const std::vector<BondCashFlow> expected = {
        flow("35", ymd(2024, 6, 20), Kind::Coupon, true), flow("50", ymd(2024, 9, 20), Kind::Coupon),
        flow("50", ymd(2024, 12, 20), Kind::Coupon, true), flow("1000", ymd(2025, 3, 20), Kind::Redemption)};
    // bond_flows works on one bond, so the amounts are not multiplied by the quantity.
    EXPECT_EQ(bond_flows(bond(), coupons, {}, kToday, false), expected);
    // One estimated flow is enough to mark the figures of the whole position.
    EXPECT_TRUE(figures(bond(), coupons, {}).estimated);

    // Without any fixed pay before them, unfixed coupons give no flow.
    const std::vector<store::BondCoupon> unknown = {coupon(ymd(2024, 6, 20), "0"), coupon(ymd(2024, 9, 20), "45")};
    // The 45 fixed for September is not carried back to June, so the first flow is that of
    // September.
    EXPECT_EQ(bond_flows(bond(), unknown, {}, kToday, false).front(), flow("45", ymd(2024, 9, 20), Kind::Coupon));
}

// The coupons exist, but none ever had a pay, so both rates are unknown and not zero. The yield
// rests on the redemption alone: 1000 for 900 after 365 days is 100 / 9, about 11.11 %.
TEST(BondMetrics, NoFixedCouponEverStillYieldsByTheRedemption) {
    const std::vector<store::BondCoupon> coupons = {coupon(ymd(2024, 9, 20), "0"), coupon(ymd(2025, 3, 20), "0")};
    const auto f = figures(bond(), coupons, {}, {.quantity = "1", .price = "900", .nkd = "0", .average = std::nullopt});
    EXPECT_EQ(f.flows, (std::vector<BondCashFlow>{flow("1000", ymd(2025, 3, 20), Kind::Redemption)}));
    EXPECT_EQ(f.coupon_rate, std::nullopt);
    EXPECT_EQ(f.current_yield, std::nullopt);
    EXPECT_EQ(f.next_coupon, std::nullopt);
    ASSERT_TRUE(f.ytm);
    EXPECT_NEAR(*f.ytm, 100.0 / 9.0, 1e-6);
    ASSERT_TRUE(f.duration);
    // A single flow 365 days away has a duration of exactly one year.
    EXPECT_DOUBLE_EQ(*f.duration, 1.0);
}

// An offer of today is treated as no offer at all. A later one adds a yield to the offer, computed
// from flows that end on its day.
TEST(BondMetrics, CallDateTodayOrLater) {
    auto called = bond();
    called.call_date = kToday;
    const auto on_today = figures(called, kCoupons, {});
    EXPECT_EQ(on_today.ytc, std::nullopt);
    // The flows must equal those of a bond that has no offer.
    EXPECT_EQ(on_today.flows, figures(bond(), kCoupons, {}).flows);

    called.call_date = ymd(2024, 9, 20);
    const std::vector<store::BondEvent> events = {mty(ymd(2024, 6, 20), "200"), mty(ymd(2025, 3, 20))};
    // Up to the offer, 200 of the nominal is repaid in June, so the offer repays 1000 - 200 = 800.
    // The coupon of the same day comes before it, and the one of March 2025 is dropped.
    const std::vector<BondCashFlow> to_call = {flow("200", ymd(2024, 6, 20), Kind::Amortisation),
                                               flow("40", ymd(2024, 9, 20), Kind::Coupon),
                                               flow("800", ymd(2024, 9, 20), Kind::Redemption)};
    // The last argument chooses the end of the flows: true stops at the offer, false runs to
    // maturity.
    EXPECT_EQ(bond_flows(called, kCoupons, events, kToday, true), to_call);
    const auto later = figures(called, kCoupons, events);
    ASSERT_TRUE(later.ytc);
    // Priced like the yield to maturity, at 980 + 5 for one bond.
    EXPECT_EQ(later.ytc, flow_yield(dec("985"), to_call, kToday));
    // The flows to maturity never depend on the offer.
    EXPECT_EQ(later.flows.back(), flow("8000", ymd(2025, 3, 20), Kind::Redemption));
}

TEST(BondMetrics, RepaymentsOfTheNominal) {
    struct Case {
        std::string what;
        std::vector<store::BondEvent> events;
        std::vector<BondCashFlow> principal;
    };
    // What remains of 1000 is tracked through the events. In the first case 1000 - 600 leaves 400,
    // so the second 600 is cut to that. In the third, the 100 of today is not deducted: 1000 - 250
    // = 750. In the last, the whole nominal goes in June, yet it is an amortisation because
    // another event follows, and that one then has nothing to repay.
    const std::vector<Case> cases = {
        {"a pay above what remains repays only the rest",
         {mty(ymd(2024, 6, 20), "600"), mty(ymd(2024, 12, 20), "600")},
         {flow("600", ymd(2024, 6, 20), Kind::Amortisation), flow("400", ymd(2024, 12, 20), Kind::Redemption)}},
        {"a last one without pay repays the rest, an earlier one is skipped",
         {mty(ymd(2024, 6, 20)), mty(ymd(2024, 9, 20), "300"), mty(ymd(2025, 3, 20))},
         {flow("300", ymd(2024, 9, 20), Kind::Amortisation), flow("700", ymd(2025, 3, 20), Kind::Redemption)}},
        {"partial repayments leave the rest to maturity",
         {mty(kToday, "100"), mty(ymd(2024, 6, 20), "250")},
         {flow("250", ymd(2024, 6, 20), Kind::Amortisation), flow("750", ymd(2025, 3, 20), Kind::Redemption)}},
        {"nothing left to repay is skipped",
         {mty(ymd(2024, 6, 20), "1000"), mty(ymd(2024, 9, 20), "100")},
         {flow("1000", ymd(2024, 6, 20), Kind::Amortisation)}},
    };
    for (const auto& c : cases) {
        std::vector<BondCashFlow> principal;
        // Only the principal is compared, so coupons are filtered out by kind.
        for (const auto& f : bond_flows(bond(), {}, c.events, kToday, false))
            if (f.kind != Kind::Coupon) principal.push_back(f);
        EXPECT_EQ(principal, c.principal) << c.what;
    }
}

// Zero coupons a year is a known answer and gives a rate of 0.0. A missing nominal or a price of 0
// leaves nothing to divide by, and the rate is empty.
TEST(BondMetrics, NoCouponsAYearMakesBothRatesZero) {
    auto b = bond();
    b.coupons_per_year = 0;
    const auto f = figures(b, kCoupons, {});
    EXPECT_EQ(f.coupon_rate, 0.0);
    EXPECT_EQ(f.current_yield, 0.0);
    b.nominal.reset();
    EXPECT_EQ(figures(b, kCoupons, {}).coupon_rate, std::nullopt);
    EXPECT_EQ(figures(bond(), kCoupons, {}, {.price = "0"}).current_yield, std::nullopt);
}

TEST(BondMetrics, PotentialsRoundHalfToEven) {
    // No coupons and a loss at repayment: nothing is taxed, both show the same.
    const std::vector<std::pair<std::string, std::string>> cases = {{"97.655", "2.34"}, {"97.645", "2.36"}};
    for (const auto& [price, shown] : cases) {
        const auto f = figures(bond(ymd(2025, 3, 20), "100"), {}, {},
                               {.quantity = "1", .price = price, .nkd = "0", .average = "200"});
        EXPECT_EQ(f.potential.to_string(), shown) << price;
        EXPECT_EQ(f.potential_net.to_string(), shown) << price;
    }
}

// The cost of 11000 is above the 10000 repaid. The loss is not set off against the coupons: their
// tax is still 104, and 950 - 104 = 846.
TEST(BondMetrics, ALossAtRepaymentTaxesOnlyCoupons) {
    const auto f = figures(bond(), kCoupons, {}, {.average = "1100"});
    EXPECT_EQ(f.potential, dec("950.00"));
    EXPECT_EQ(f.potential_net, dec("846.00"));  // 13 % of the 800 coupons only
    // Without an average the clean price is the cost: a gain of 10000 - 9800 taxed too.
    EXPECT_EQ(figures(bond(), kCoupons, {}, {.average = std::nullopt}).potential_net, dec("820.00"));
}

// Without flows, or with a price of zero or less, there is no outlay to relate a return to, so the
// answer is empty.
TEST(BondMetrics, APurchaseYieldNeedsFlowsAndAPrice) {
    const std::vector<BondCashFlow> flows = {flow("1100", ymd(2025, 3, 20), Kind::Redemption)};
    EXPECT_EQ(flow_yield(dec("1000"), {}, kToday), std::nullopt);
    EXPECT_EQ(flow_yield(dec("0"), flows, kToday), std::nullopt);
    EXPECT_EQ(flow_yield(dec("-5"), flows, kToday), std::nullopt);
    ASSERT_TRUE(flow_yield(dec("1000"), flows, kToday));
    // 1100 for 1000 after exactly 365 days is 10, in percent like the other yields.
    EXPECT_NEAR(*flow_yield(dec("1000"), flows, kToday), 10.0, 1e-6);
}

}  // namespace
}  // namespace korvelin::invest::metrics
