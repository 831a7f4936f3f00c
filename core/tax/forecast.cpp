/*
 * Restores gross salary from the net receipts and projects it to December. The net totals before
 * and through the last complete month are each turned into gross, and their difference is that
 * month's gross; a month's net converted alone would be taxed from the bottom of the scale. The
 * monthly gross is then added for each later month, while the current bracket comes from
 * everything received up to today.
 */
#include "tax/forecast.hpp"

#include <algorithm>
#include <iterator>

#include "tax/calc.hpp"
#include "tax/saturating.hpp"

namespace korvelin::tax::forecast {
namespace {

// `gross_from_net` gives 1 for a net of 0, so a year without receipts is held at 0 here.
Decimal gross_of(const Decimal& net) { return net > Decimal{} ? calc::gross_from_net(net) : Decimal{}; }

// The net received in today's year before `until` (none: up to today).
Decimal net_before(std::span<const SalaryReceipt> receipts, Day today, std::optional<Day> until) {
    Decimal sum;
    for (const SalaryReceipt& r : receipts) {
        if (r.date.year() != today.year() || r.date > today) continue;
        if (until && r.date >= *until) continue;
        sum = plus(sum, r.amount);
    }
    return sum;
}

}  // namespace

std::optional<SalaryForecast> salary_forecast(std::span<const SalaryReceipt> receipts, Day today) {
    const unsigned this_month = static_cast<unsigned>(today.month());
    // The month of `today` counts only on its last day: 31 March gives 3, 30 March gives 2.
    const unsigned sample = today == day::month_end(today) ? this_month : this_month - 1;
    if (sample == 0 || sample == 12) return std::nullopt;
    const int year = static_cast<int>(today.year());
    auto first_of = [year](unsigned month) { return day::from_ymd(year, month, 1); };

    const Decimal before = net_before(receipts, today, first_of(sample));
    // The bound is exclusive, so the 1st of the next month takes in the whole sample month;
    // `sample` is at most 11 here, so that month exists.
    const Decimal through = net_before(receipts, today, first_of(sample + 1));
    const Decimal gross_through = gross_of(through);
    const Decimal monthly_gross = minus(gross_through, gross_of(before));
    if (monthly_gross <= Decimal{}) return std::nullopt;
    const Decimal gross_so_far = gross_of(net_before(receipts, today, std::nullopt));

    // A gross exactly at a limit is already in the bracket above it.
    const auto bracket = std::find_if(calc::NDFL_SCALE.begin(), calc::NDFL_SCALE.end(), [&](const NdflBracket& row) {
        return !row.limit || gross_so_far < Decimal::from_int(*row.limit);
    });
    // Never below what has been received already.
    auto projected = [&](unsigned month) {
        // `month` must not be below `sample`, as the unsigned difference would wrap. With 600 000
        // through March and 200 000 a month, June gives 600 000 + 3 × 200 000 = 1 200 000.
        return std::max(plus(gross_through, times(monthly_gross, Decimal::from_int(month - sample))), gross_so_far);
    };

    SalaryForecast out{
        .sample_month = first_of(sample),
        .monthly_net = minus(through, before),
        .monthly_gross = monthly_gross,
        .rate = bracket->rate,
        .next_rate = std::nullopt,
        .threshold = std::nullopt,
        .from_month = std::nullopt,
        .payout_drop = std::nullopt,
        .year_end_gross = projected(12),
    };
    if (bracket->limit) {
        // A row with a limit is never the last of the scale, so there is a row after it.
        const NdflBracket& next = *std::next(bracket);
        const Decimal threshold = Decimal::from_int(*bracket->limit);
        out.next_rate = next.rate;
        out.threshold = threshold;
        // From 13 to 15 per cent, a monthly gross of 200 000 loses 4 000.
        out.payout_drop = times(monthly_gross, calc::rate_share(next.rate - bracket->rate)).round_half_away();
        for (unsigned month = sample + 1; month <= 12; ++month) {
            // Reaching the threshold exactly does not pass it; if no month up to December does,
            // `from_month` stays empty.
            if (projected(month) > threshold) {
                out.from_month = first_of(month);
                break;
            }
        }
    }
    return out;
}

}  // namespace korvelin::tax::forecast
