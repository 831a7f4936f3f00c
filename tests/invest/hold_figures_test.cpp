// A bond position held to maturity against sold today, alone and all together.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "invest/trades.hpp"
#include "invest/xirr.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest {
namespace {

using testing::must;
using testing::ymd;

// Runs hand-written broker operations and a payment schedule through trades::position_outcome,
// then checks the amounts, the dated flows and the return it gives. format_totals joins one
// outcome with a market value and yields two-decimal texts, and trades::hold_totals does the same
// for a list of outcome and value pairs. Payments carry the sign of the cash movement, so a
// purchase is negative and a coupon or a sale positive. Today is fixed at 20 March 2024, which
// keeps the split between past and coming money independent of the clock.
const Day kToday = ymd(2024, 3, 20);

Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// The default state is the one that counts, so a test names a state only where the operation must
// be ignored.
store::InvestOperation op(Day day, std::string kind, std::string_view payment, std::string state = "EXECUTED") {
    store::InvestOperation o;
    o.day = day;
    o.kind = std::move(kind);
    o.state = std::move(state);
    o.payment = dec(payment);
    o.currency = "RUB";
    return o;
}

ScheduledFlow due(Day day, std::string_view amount, bool principal = false) { return {day, dec(amount), principal}; }

const Day kBought = ymd(2023, 3, 20);
// Both dates lie after kToday, so the whole 50 + 1050 = 1100 is still to come; the principal mark
// does not keep the second amount out of that sum.
const std::vector<ScheduledFlow> kSchedule = {due(ymd(2024, 9, 20), "50"), due(ymd(2025, 3, 20), "1050", true)};

TEST(HoldFigures, PurchaseCouponAndScheduleAgainstAValue) {
    // Total is 50 received + 1100 to come - 1000 paid = 150. Selling now swaps the coming money
    // for the value: 990 + 50 - 1000 = 40. At risk is what has not come back yet, 1000 - 50 = 950.
    // The four flows are the two operations and the two scheduled payments; the market value is
    // not among them.
    const auto outcome =
        trades::position_outcome({op(kBought, "BUY", "-1000"), op(ymd(2023, 9, 20), "COUPON", "50")}, kSchedule, kToday);
    EXPECT_EQ(outcome.paid, dec("1000"));
    EXPECT_EQ(outcome.flows.size(), 4u);
    const auto shown = format_totals(outcome, dec("990"));
    EXPECT_EQ(shown.paid, "1000.00");
    EXPECT_EQ(shown.received, "50.00");
    EXPECT_EQ(shown.to_come, "1100.00");
    EXPECT_EQ(shown.total, "150.00");
    EXPECT_EQ(shown.sell_now, "40.00");
    EXPECT_EQ(shown.at_risk, "950.00");
    ASSERT_TRUE(shown.xirr);
    EXPECT_EQ(shown.xirr, outcome.xirr);
    EXPECT_GT(*shown.xirr, 0.0);
}

TEST(HoldFigures, AtRiskNeverBelowZero) {
    // Received is 200 + 900 = 1100 against 1000 paid, so the plain difference would be -100 and
    // the result is held at zero.
    const auto outcome = trades::position_outcome(
        {op(kBought, "BUY", "-1000"), op(ymd(2023, 9, 20), "COUPON", "200"), op(ymd(2024, 1, 10), "BOND_REPAYMENT", "900")},
        {}, kToday);
    EXPECT_EQ(format_totals(outcome, dec("0")).at_risk, "0.00");
    EXPECT_EQ(outcome.received, dec("1100"));
}

TEST(HoldFigures, ASaleLowersPaidAndEntersTheReturn) {
    const auto held = trades::position_outcome({op(kBought, "BUY", "-1000")}, kSchedule, kToday);
    // A sale is taken off the paid amount, 1000 - 400 = 600, instead of being added to received.
    // It still becomes a flow of its own, placed by date between the purchase and the first
    // scheduled payment, hence index 1.
    const auto sold =
        trades::position_outcome({op(kBought, "BUY", "-1000"), op(ymd(2023, 12, 1), "SELL", "400")}, kSchedule, kToday);
    EXPECT_EQ(sold.paid, dec("600"));
    ASSERT_EQ(sold.flows.size(), held.flows.size() + 1);
    EXPECT_EQ(sold.flows[1], (CashFlow{ymd(2023, 12, 1), 400.0}));
    ASSERT_TRUE(held.xirr && sold.xirr);
    EXPECT_GT(*sold.xirr, *held.xirr);
}

// Paid and received go by the type's start alone, also for a type whose name speaks of a
// tax or a fee; other types leave the position's money alone.
TEST(HoldFigures, TypesCountByTheirStart) {
    // Paid is 1000 - 100 = 900 and received is 50 + 20 = 70. COUPON_TAX begins with COUPON, yet
    // its -6 stays out, otherwise received would be 64. The three types left out add no flow
    // either, which leaves four.
    const auto outcome = trades::position_outcome(
        {op(kBought, "BUY_WITH_FEE", "-1000"), op(ymd(2023, 6, 1), "SELL_TAX", "100"),
         op(ymd(2023, 9, 20), "COUPON", "50"), op(ymd(2023, 10, 1), "BOND_REPAYMENT_TAX", "20"),
         op(ymd(2023, 11, 1), "BOND_TAX", "-7"), op(ymd(2023, 11, 2), "BROKER_FEE", "-3"),
         op(ymd(2023, 11, 3), "COUPON_TAX", "-6")},
        {}, kToday);
    EXPECT_EQ(outcome.paid, dec("900"));
    EXPECT_EQ(outcome.received, dec("70"));
    EXPECT_EQ(outcome.flows.size(), 4u);
}

TEST(HoldFigures, AFlowBeforeTodayCountsOnlyInToCome) {
    // The payment of 19 March is one day past but still in the sum: 50 + 30 + 1000 = 1080, and
    // 1080 - 1000 = 80. The flows drop that 50 and keep the one dated today, so the boundary is
    // inclusive.
    const auto outcome = trades::position_outcome(
        {op(kBought, "BUY", "-1000")}, {due(ymd(2024, 3, 19), "50"), due(kToday, "30"), due(ymd(2025, 3, 20), "1000")},
        kToday);
    EXPECT_EQ(outcome.to_come, dec("1080"));
    EXPECT_EQ(outcome.total, dec("80"));
    const std::vector<CashFlow> flows = {{kBought, -1000.0}, {kToday, 30.0}, {ymd(2025, 3, 20), 1000.0}};
    EXPECT_EQ(outcome.flows, flows);
    // xirr gives a fraction and the outcome holds a percentage, hence the factor of 100.
    EXPECT_EQ(outcome.xirr, *xirr(flows) * 100.0);
}

TEST(HoldFigures, OtherStatesTaxesAndFeesChangeNothing) {
    const auto plain = trades::position_outcome({op(kBought, "BUY", "-1000")}, kSchedule, kToday);
    const auto noisy = trades::position_outcome(
        {op(kBought, "BUY", "-1000"), op(kBought, "BUY", "-500", "CANCELED"), op(ymd(2023, 6, 1), "COUPON", "30", "PROGRESS"),
         op(ymd(2023, 6, 1), "BOND_TAX", "-4"), op(kBought, "BROKER_FEE", "-3")},
        kSchedule, kToday);
    EXPECT_EQ(format_totals(noisy, dec("990")), format_totals(plain, dec("990")));
    EXPECT_EQ(noisy.flows, plain.flows);
}

TEST(HoldFigures, CouponsOnlyHaveNoReturn) {
    // Without a purchase there is no negative flow, so no rate can balance the flows and the
    // return stays empty instead of becoming zero.
    const auto outcome = trades::position_outcome({op(ymd(2023, 9, 20), "COUPON", "50")}, kSchedule, kToday);
    EXPECT_EQ(outcome.xirr, std::nullopt);
    EXPECT_EQ(format_totals(outcome, dec("990")).xirr, std::nullopt);
}

TEST(HoldFigures, TotalsOfNoneOneAndTwoPositions) {
    EXPECT_EQ(trades::hold_totals({}), std::nullopt);

    const auto first =
        trades::position_outcome({op(kBought, "BUY", "-1000"), op(ymd(2023, 9, 20), "COUPON", "50")}, kSchedule, kToday);
    const auto one = trades::hold_totals({{first, dec("990")}});
    ASSERT_TRUE(one);
    const auto own = format_totals(first, dec("990"));
    EXPECT_EQ(one->paid, own.paid);
    EXPECT_EQ(one->received, own.received);
    EXPECT_EQ(one->to_come, own.to_come);
    EXPECT_EQ(one->total, own.total);
    EXPECT_EQ(one->sell_now, "40.00");
    EXPECT_EQ(one->xirr, first.xirr);

    // A second bond bought later at a loss: one return over both positions' flows.
    const auto second = trades::position_outcome({op(ymd(2024, 1, 10), "BUY", "-2000")},
                                                 {due(ymd(2026, 1, 10), "1900", true)}, kToday);
    // Value enters as a sum over both bonds: 990 + 1950.5 + 50 received - 3000 paid = -9.50. Total
    // is 50 + 3000 - 3000 = 50.
    const auto two = trades::hold_totals({{first, dec("990")}, {second, dec("1950.5")}});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->paid, "3000.00");
    EXPECT_EQ(two->received, "50.00");
    EXPECT_EQ(two->to_come, "3000.00");
    EXPECT_EQ(two->total, "50.00");
    EXPECT_EQ(two->sell_now, "-9.50");
    // The second position's flows are appended, not merged by date. The comparison below is exact,
    // so the order of summing can matter in the last digits.
    std::vector<CashFlow> joined = first.flows;
    joined.insert(joined.end(), second.flows.begin(), second.flows.end());
    ASSERT_TRUE(two->xirr && first.xirr && second.xirr);
    EXPECT_EQ(*two->xirr, *xirr(joined) * 100.0);
    EXPECT_NE(*two->xirr, (*first.xirr + *second.xirr) / 2.0);
}

}  // namespace
}  // namespace korvelin::invest
