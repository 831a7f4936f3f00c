/*
 * Works out one bond position's figures from its stored schedule. bond_flows lays out the future
 * payments of a single bond, flow_yield solves a yearly rate from them, and macaulay_duration
 * discounts them at that rate, so the yield has to come first. bond_metrics runs this to maturity
 * and, when an offer lies ahead, once more up to the offer, and only then multiplies by the
 * quantity. The coupon walks rely on the list being ascending by day.
 */
#include "invest/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "base/saturating.hpp"
#include "invest/xirr.hpp"
#include "store/invest_words.hpp"

namespace korvelin::invest::metrics {

using saturating::minus;
using saturating::plus;
using saturating::times;

namespace {

// The last non-zero pay of a coupon on or before the day.
std::optional<Decimal> last_paid(const std::vector<store::BondCoupon>& coupons, Day today) {
    // A zero pay means a coupon not fixed yet, so the walk goes back past it to the newest one
    // with an amount.
    for (const auto& coupon : std::views::reverse(coupons))
        if (coupon.day <= today && !coupon.pay.is_zero()) return coupon.pay;
    return std::nullopt;
}

// Before the first payment there is no paid coupon, so the nearest future one with an amount
// stands in.
std::optional<Decimal> reference_pay(const std::vector<store::BondCoupon>& coupons, Day today) {
    if (auto pay = last_paid(coupons, today)) return pay;
    for (const auto& coupon : coupons)
        if (coupon.day > today && !coupon.pay.is_zero()) return coupon.pay;
    return std::nullopt;
}

// As a float, 0 for a quotient the decimal cannot hold.
double ratio(const Decimal& a, const Decimal& b) {
    auto quotient = a.div(b);
    return quotient ? quotient->to_double() : 0.0;
}

// Average time to payment, weighted by present value. At 10 %, 100 in 365 days and 1100 in 730
// days are worth 90.91 and 909.09 today, which gives 1909.09 / 1000, about 1.91 years.
std::optional<double> macaulay_duration(const std::vector<BondCashFlow>& flows, double ytm, Day today) {
    const double base = 1.0 + ytm / 100.0;
    double weighted = 0.0;
    double present = 0.0;
    for (const auto& flow : flows) {
        const double amount = flow.amount.to_double();
        if (flow.date <= today || !(amount > 0.0)) continue;
        const double t = static_cast<double>(day::days_between(today, flow.date)) / 365.0;
        const double pv = amount / std::pow(base, t);
        weighted += t * pv;
        present += pv;
    }
    // The negated test also turns away NaN, which a yield below -100 % can produce.
    if (!(present > 0.0)) return std::nullopt;
    return weighted / present;
}

}  // namespace

std::vector<BondCashFlow> bond_flows(const store::BondInfo& bond, const std::vector<store::BondCoupon>& coupons,
                                     const std::vector<store::BondEvent>& events, Day today, bool to_call) {
    std::optional<Day> horizon;
    // An offer that is today or past sets no horizon, and the flows run to maturity.
    if (to_call && bond.call_date && *bond.call_date > today) horizon = bond.call_date;
    auto in_range = [&](Day d) { return d > today && (!horizon || d <= *horizon); };

    std::vector<BondCashFlow> flows;
    // Carries the latest fixed amount forward. With 35 paid last and 0, 40, 0 ahead, the flows are
    // 35 estimated, 40, and 40 estimated. An unfixed coupon with nothing before it gives no flow.
    std::optional<Decimal> known = last_paid(coupons, today);
    for (const auto& coupon : coupons) {
        if (!in_range(coupon.day)) continue;
        if (!coupon.pay.is_zero()) {
            flows.push_back({coupon.pay, coupon.day, BondCashFlowKind::Coupon, false});
            known = coupon.pay;
        } else if (known) {
            flows.push_back({*known, coupon.day, BondCashFlowKind::Coupon, true});
        }
    }

    // Counts down the principal still owed, and each stated repayment is capped by it. A nominal
    // of 1000 with redemptions of 300, 300 and one without a sum gives two amortisations of 300
    // and a redemption of 400. Without a nominal there is nothing to repay.
    Decimal remaining = bond.nominal.value_or(Decimal{});
    std::vector<const store::BondEvent*> repayments;
    for (const auto& event : events)
        if (event.kind == store::invest_words::kRedemption && in_range(event.day)) repayments.push_back(&event);
    for (std::size_t i = 0; i < repayments.size(); ++i) {
        const auto& event = *repayments[i];
        const bool last = i + 1 == repayments.size();
        Decimal amount;
        // Only the last repayment may take the whole rest; an earlier one without a sum is passed
        // over and its part stays in the remainder.
        if (event.pay) amount = std::min(*event.pay, remaining);
        else if (last) amount = remaining;
        else continue;
        if (amount.is_zero()) continue;
        remaining = minus(remaining, amount);
        const auto kind = last && remaining.is_zero() ? BondCashFlowKind::Redemption : BondCashFlowKind::Amortisation;
        flows.push_back({amount, event.day, kind, false});
    }

    // Principal that no event covers falls due at the offer or, without a horizon, at maturity. If
    // that day is unknown or not after today, it is left out.
    if (!remaining.is_zero()) {
        const std::optional<Day> end = horizon ? horizon : bond.maturity;
        if (end && *end > today) flows.push_back({remaining, *end, BondCashFlowKind::Redemption, false});
    }
    // Coupons were added first and the closing redemption last, so a stable sort keeps that order
    // within a day.
    std::ranges::stable_sort(flows, {}, &BondCashFlow::date);
    return flows;
}

std::optional<double> flow_yield(const Decimal& price, const std::vector<BondCashFlow>& flows, Day today) {
    if (flows.empty() || price <= Decimal{}) return std::nullopt;
    std::vector<CashFlow> points;
    points.reserve(flows.size() + 1);
    // The purchase enters as a negative amount today, against which the positive flows are
    // discounted.
    points.push_back({today, -price.to_double()});
    for (const auto& flow : flows) points.push_back({flow.date, flow.amount.to_double()});
    auto rate = xirr(points);
    if (!rate) return std::nullopt;
    return *rate * 100.0;
}

BondFigures bond_metrics(const BondMetricsInput& input, Day today) {
    const auto& bond = input.bond;
    const auto& qty = input.quantity;
    BondFigures f;
    const auto flows = bond_flows(bond, input.coupons, input.events, today, false);
    // Yields are reckoned on the full price, accrued interest included, since that is what a buyer
    // pays.
    const Decimal dirty = plus(input.price, input.nkd);
    f.ytm = flow_yield(dirty, flows, today);
    if (bond.call_date && *bond.call_date > today)
        f.ytc = flow_yield(dirty, bond_flows(bond, input.coupons, input.events, today, true), today);

    // A pay of 35 twice a year is 70: 7 % of a 1000 nominal, and about 7.37 % of a price of 950. A
    // negative count of coupons is taken as 0.
    if (auto pay = reference_pay(input.coupons, today)) {
        const Decimal annual = times(*pay, Decimal::from_int(std::max<std::int64_t>(bond.coupons_per_year, 0)));
        if (bond.nominal && !bond.nominal->is_zero()) f.coupon_rate = ratio(annual, *bond.nominal) * 100.0;
        if (!input.price.is_zero()) f.current_yield = ratio(annual, input.price) * 100.0;
    }
    if (f.ytm) f.duration = macaulay_duration(flows, *f.ytm, today);

    const Day year_on = day::add_days(today, 365);
    Decimal coupons;
    Decimal principal;
    for (const auto& flow : flows) {
        if (flow.kind == BondCashFlowKind::Coupon) {
            coupons = plus(coupons, flow.amount);
            if (flow.date <= year_on) f.coupons_year = plus(f.coupons_year, times(flow.amount, qty));
            // Flows ascend by date, so the first coupon met is the nearest.
            if (!f.next_coupon) f.next_coupon = std::pair{flow.date, times(flow.amount, qty)};
        } else {
            principal = plus(principal, flow.amount);
        }
        f.estimated = f.estimated || flow.estimated;
        f.flows.push_back({times(flow.amount, qty), flow.date, flow.kind, flow.estimated});
    }
    const Decimal coupons_to_come = times(coupons, qty);
    const Decimal principal_to_come = times(principal, qty);
    const Decimal potential = minus(plus(coupons_to_come, principal_to_come), times(dirty, qty));
    // Without an average purchase price the current clean price stands in for the cost.
    const Decimal cost = times(input.average.value_or(input.price), qty);
    // A loss on principal is floored at zero, so it does not lessen the tax on coupons.
    const Decimal gain = std::max(minus(principal_to_come, cost), Decimal{});
    // The rate is 13 at scale 2, or 0.13. Ten bonds at 960 plus 20 accrued, bought at 950, with
    // 100 of coupons and 1000 of principal to come each, give a potential of 11000 - 9800 = 1200,
    // tax of 0.13 × (1000 + 500) = 195 and a net of 1005.
    const Decimal tax = times(*Decimal::from_parts(false, 13, 2), plus(coupons_to_come, gain));
    f.potential = potential.round_dp(2);
    f.potential_net = minus(potential, tax).round_dp(2);
    return f;
}

}  // namespace korvelin::invest::metrics
