/*
 * Projects an investment account to the end of its term under two plans and measures each by its
 * rate of return. project_term grows today's value, builds a second set of deposits and refunds in
 * which the yearly cap is filled, and passes both sets to outcome. The input lists stay unchanged,
 * since the as-is plan and the early closing cost are still figured from them after the copies
 * have been extended.
 */
#include "invest/iis.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/saturating.hpp"
#include "invest/xirr.hpp"

namespace korvelin::invest::iis {

namespace {

using saturating::minus;
using saturating::plus;

constexpr std::int64_t kCap = 400'000;

// Refunds come on 1 May of the next year.
Day refund_day(int year, Day end) { return std::min(day::from_ymd(year + 1, 5, 1), end); }

std::optional<double> percent(const std::vector<CashFlow>& flows) {
    const std::optional<double> rate = xirr(flows);
    if (!rate) return std::nullopt;
    return *rate * 100.0;
}

int year_of(Day d) { return static_cast<int>(d.year()); }

}  // namespace

// 100000 at 10 percent over 730 days has a factor of 1.1 squared and gives 121000. A start on or
// after the end counts as zero days, so the amount is only rounded.
Decimal grown(const Decimal& amount, Day from, Day end, std::optional<double> rate) {
    const long long days = from < end ? day::days_between(from, end) : 0;
    const double factor = rate ? std::pow(1.0 + *rate / 100.0, static_cast<double>(days) / 365.0) : 1.0;
    const double product = amount.to_double() * factor;
    // Kept exact when the rate changes nothing, or when the float holds no number.
    if (!std::isfinite(product) || factor == 1.0 || std::fabs(product) >= 1e15) return amount.round_dp(0);
    auto value = Decimal::parse(::fmt::format("{:.6f}", product));
    return value ? value->round_dp(0) : amount.round_dp(0);
}

Outcome outcome(const std::vector<Deposit>& deposits, const std::vector<YearRefund>& refunds, const Decimal& value_end,
                Day end) {
    Outcome out;
    std::vector<CashFlow> flows;
    for (const auto& [day, amount] : deposits) {
        out.contributed = plus(out.contributed, amount);
        flows.push_back({day, -amount.to_double()});
    }
    flows.push_back({end, value_end.to_double()});
    // Taken before the refunds join the same list, so the order of these steps is what separates
    // the two rates. Deposits are entered as negative flows, the final value and refunds as
    // positive ones.
    out.xirr_without = percent(flows);
    for (const auto& [year, amount] : refunds) {
        out.refunds = plus(out.refunds, amount);
        flows.push_back({refund_day(year, end), amount.to_double()});
    }
    out.xirr_with = percent(flows);
    out.value_end = value_end;
    out.income = minus(value_end, out.contributed);
    return out;
}

Term project_term(const TermInput& in, Day today) {
    const Decimal cap = Decimal::from_int(kCap);
    const int this_year = year_of(today);
    const Decimal value_end = grown(in.value_now, today, in.end, in.rate);

    std::vector<Deposit> deposits = in.deposits;
    std::vector<YearRefund> refunds = in.refunds;
    Decimal full_value = value_end;
    Decimal this_year_in;
    for (const auto& [day, amount] : in.deposits)
        if (year_of(day) == this_year) this_year_in = plus(this_year_in, amount);
    // With 150000 already paid in this year, 250000 of the 400000 is left; a year paid in beyond
    // the cap leaves zero.
    Decimal room = minus(cap, this_year_in);
    if (room.is_negative()) room = Decimal{};
    if (today < in.end && room >= Decimal::from_int(1)) {
        deposits.emplace_back(today, room);
        full_value = plus(full_value, grown(room, today, in.end, in.rate));
        // Filling the cap replaces this year's refund with the full one; keeping the old entry
        // would count the year twice.
        std::erase_if(refunds, [&](const YearRefund& r) { return r.first == this_year; });
        refunds.emplace_back(this_year, in.full_refund);
    }
    // Covers the years strictly between this one and the end year, so a term ending in 2028 seen
    // from 2025 gets deposits in 2026 and 2027.
    for (int y = this_year + 1; y < year_of(in.end); ++y) {
        const Day on = day::from_ymd(y, 1, 15);
        deposits.emplace_back(on, cap);
        full_value = plus(full_value, grown(cap, on, in.end, in.rate));
        refunds.emplace_back(y, in.full_refund);
    }

    // Closing early costs the refunds so far plus 13 percent of the gain: with 52000 of refunds
    // and 500000 now against 400000 paid in, that is 52000 + 13000 = 65000. A loss counts as no
    // gain and does not lower the cost.
    Decimal early = Decimal{};
    for (const auto& r : in.refunds) early = plus(early, r.second);
    Decimal paid_in;
    for (const auto& d : in.deposits) paid_in = plus(paid_in, d.second);
    Decimal gain = minus(in.value_now, paid_in);
    if (gain.is_negative()) gain = Decimal{};
    early = plus(early, saturating::times(Decimal::from_kopecks(13), gain).round_dp(0));

    return {.rate = in.rate,
            .as_is = outcome(in.deposits, in.refunds, value_end, in.end),
            .full = outcome(deposits, refunds, full_value, in.end),
            .early_cost = early,
            .end = in.end};
}

}  // namespace korvelin::invest::iis
