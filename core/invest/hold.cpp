/*
 * Discounts the remaining flows of a bond position to a chosen day and samples that value until
 * the last flow. value_path turns its percent rate into a fraction and calls value_at for today
 * and for each month start. The powers are taken in floating point, and the sum returns to Decimal
 * before accrued interest is subtracted.
 */
#include "invest/hold.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/saturating.hpp"
#include "invest/history.hpp"

namespace korvelin::invest::hold {

namespace {

// Zero for what the decimal cannot hold (not finite, or past its range).
Decimal to_decimal(double value) {
    if (!std::isfinite(value)) return Decimal{};
    auto read = Decimal::parse_any(::fmt::format("{}", value));
    return read ? *read : Decimal{};
}

bool repays_principal(metrics::BondCashFlowKind kind) {
    return kind == metrics::BondCashFlowKind::Amortisation || kind == metrics::BondCashFlowKind::Redemption;
}

}  // namespace

Decimal value_at(const HeldBond& bond, double rate, Day day) {
    double present = 0.0;
    for (const auto& flow : bond.flows) {
        // A flow due on the day itself counts as already paid.
        if (flow.date <= day) continue;
        const double years = static_cast<double>(day::days_between(day, flow.date)) / 365.0;
        // At a rate of 0.1, 1000 due in 730 days is worth 1000 / 1.21, about 826.45.
        present += flow.amount.to_double() / std::pow(1.0 + rate, years);
    }
    // The accrued interest is for one bond, the flows for the whole position, so only the former
    // is multiplied by the quantity.
    const Decimal accrued = saturating::times(history::accrued_interest(bond.coupons, day), bond.quantity);
    return saturating::minus(to_decimal(present), accrued).round_dp(2);
}

std::vector<ValuePoint> value_path(const HeldBond& bond, double rate, Day today) {
    if (bond.flows.empty()) return {};
    const Day last = std::ranges::max(bond.flows, {}, &metrics::BondCashFlow::date).date;
    const double r = rate / 100.0;

    std::vector<ValuePoint> path{{today, value_at(bond, r, today)}};
    const Day month_start = day::from_ymd(static_cast<int>(today.year()), static_cast<unsigned>(today.month()), 1);
    for (Day d = day::add_months_clamped(month_start, 1); d < last; d = day::add_months_clamped(d, 1))
        path.push_back({d, value_at(bond, r, d)});

    // No flow is later than the last day, so value_at would have nothing to discount there; the
    // principal stands in, without that day's coupon.
    Decimal principal;
    for (const auto& flow : bond.flows)
        if (flow.date == last && repays_principal(flow.kind)) principal = saturating::plus(principal, flow.amount);
    path.push_back({last, principal});
    return path;
}

}  // namespace korvelin::invest::hold
