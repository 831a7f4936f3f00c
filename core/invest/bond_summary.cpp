/*
 * Sums the bond holdings of a portfolio into one summary and a calendar of expected payments.
 * bond_summary adds up the holdings' figures and takes the overall yield from bonds_yield, which
 * gives xirr a purchase today and all later flows. coupon_calendar sorts the same flows into month
 * and year sums, which month_rows and year_rows turn into text. Sums stay Decimal with saturating
 * addition until they are formatted; only the yield is worked out in double.
 */
#include "invest/bond_summary.hpp"

#include <algorithm>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/xirr.hpp"

namespace korvelin::invest {

namespace {

using saturating::plus;

// One minus the 13 % income tax.
const Decimal kNetFactor = Decimal::from_kopecks(87);

void add_to(PaymentSums& sums, const ScheduledFlow& flow) {
    Decimal& into = flow.principal ? sums.principal : sums.coupons;
    into = plus(into, flow.amount);
}

Decimal total_value(const std::vector<BondHolding>& holdings) {
    Decimal total;
    for (const BondHolding& h : holdings) total = plus(total, h.value);
    return total;
}

records::CouponMonth row(std::string key, const PaymentSums& sums) {
    return {std::move(key), notation::money_text(sums.coupons), notation::money_text(sums.principal)};
}

}  // namespace

std::vector<ScheduledFlow> scheduled_flows(const std::vector<metrics::BondCashFlow>& flows) {
    std::vector<ScheduledFlow> out;
    out.reserve(flows.size());
    for (const metrics::BondCashFlow& f : flows)
        out.push_back({.day = f.date, .amount = f.amount, .principal = f.kind != metrics::BondCashFlowKind::Coupon});
    return out;
}

std::optional<double> bonds_yield(const std::vector<BondHolding>& holdings, Day today) {
    // The purchase is one negative flow today and the payments are positive. Holdings worth 1000
    // with a single payment of 1100 a year later give a rate of about 0.10, returned as 10.
    std::vector<CashFlow> flows{{today, -total_value(holdings).to_double()}};
    for (const BondHolding& h : holdings)
        for (const ScheduledFlow& f : h.flows) flows.push_back({f.day, f.amount.to_double()});
    const std::optional<double> rate = xirr(flows);
    if (!rate) return std::nullopt;
    return *rate * 100.0;
}

std::pair<std::optional<records::BondSummary>, std::optional<double>> bond_summary(
    const std::vector<BondHolding>& holdings, const std::optional<cbr::MacroPoint>& month, Day today) {
    if (holdings.empty()) return {std::nullopt, std::nullopt};
    records::BondSummary s;
    s.bonds_value = notation::money_text(total_value(holdings));
    const std::optional<double> ytm = bonds_yield(holdings, today);
    s.ytm = ytm;
    if (month) {
        s.inflation = month->inflation.to_double();
        s.key_rate = month->key_rate.to_double();
        s.macro_month = month->month;
    }
    Decimal coupons_year, potential, potential_net;
    std::optional<Day> horizon;
    for (const BondHolding& h : holdings) {
        coupons_year = plus(coupons_year, h.coupons_year);
        potential = plus(potential, h.potential);
        potential_net = plus(potential_net, h.potential_net);
        // One estimated holding marks the whole summary as estimated.
        s.estimated = s.estimated || h.estimated;
        // The horizon is the latest payment day over all holdings, and stays unset when none has a
        // flow.
        for (const ScheduledFlow& f : h.flows)
            if (!horizon || f.day > *horizon) horizon = f.day;
    }
    s.coupons_year = notation::money_text(coupons_year);
    // Tax is taken from the total and rounded once, so kopecks lost per bond do not add up:
    // 1000.00 gives 870.00.
    s.coupons_year_net = notation::money_text(saturating::times(coupons_year, kNetFactor).round_dp(2));
    s.potential = notation::money_text(potential);
    s.potential_net = notation::money_text(potential_net);
    if (horizon) s.horizon = notation::day_text(*horizon);
    return {std::move(s), ytm};
}

CouponCalendar coupon_calendar(const std::vector<BondHolding>& holdings, Day today) {
    std::map<std::string, PaymentSums> months;
    // Counting from the first of the month keeps each step on a first, whatever today's day is.
    const Day first{today.year(), today.month(), std::chrono::day{1}};
    // Months are created ahead so that those without payments still get a row of zero sums. From
    // March 2025 they run to February 2027.
    for (int j = 0; j < 24; ++j) months.emplace(day::year_month(day::add_months_clamped(first, j)), PaymentSums{});
    std::map<int, PaymentSums> years;
    for (const BondHolding& h : holdings) {
        for (const ScheduledFlow& f : h.flows) {
            // A flow outside the 24 months is left out here but still counts in its year below.
            if (auto m = months.find(day::year_month(f.day)); m != months.end()) add_to(m->second, f);
            // The year's entry appears with its first flow, so a year without payments has no row.
            add_to(years[static_cast<int>(f.day.year())], f);
        }
    }
    return {month_rows(months), year_rows(years)};
}

std::vector<records::CouponMonth> month_rows(const std::map<std::string, PaymentSums>& months) {
    std::vector<records::CouponMonth> out;
    for (const auto& [key, sums] : months) out.push_back(row(key, sums));
    return out;
}

// Integer keys make the map ascend by number.
std::vector<records::CouponMonth> year_rows(const std::map<int, PaymentSums>& years) {
    std::vector<records::CouponMonth> out;
    for (const auto& [year, sums] : years) out.push_back(row(std::to_string(year), sums));
    return out;
}

}  // namespace korvelin::invest
