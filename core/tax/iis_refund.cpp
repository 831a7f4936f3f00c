/*
 * Works out what contributions to one account return for a year. The net income is turned into
 * gross, and the refund is the main-scale tax saved by deducting the contributions up to the
 * yearly cap. The saving at the full cap, less that refund, is what topping up would add. The term
 * and its end follow from the opening date alone.
 */
#include "tax/iis_refund.hpp"

#include <algorithm>

#include "tax/calc.hpp"
#include "tax/saturating.hpp"

namespace korvelin::tax::calc {
namespace {

constexpr std::int64_t kYearlyCap = 400'000;
constexpr int kFirstTermYear = 2024;

// Opened in 2026 gives 5 years, 2027 gives 6, and 2031 or later gives 10.
std::int64_t term_years(int opened_year) {
    if (opened_year <= 2026) return 5;
    return std::min(opened_year, 2031) - 2021;
}

// The same month and day `years` later; 29 February of a year without one is 1 March.
// None past the calendar's last year.
std::optional<Day> years_later(Day from, std::int64_t years) {
    const std::int64_t year = static_cast<int>(from.year()) + years;
    // Compared while still 64 bits wide, before the year is narrowed to int.
    if (year > static_cast<int>(std::chrono::year::max())) return std::nullopt;
    const Day same{std::chrono::year{static_cast<int>(year)}, from.month(), from.day()};
    if (same.ok()) return same;
    return Day{same.year(), std::chrono::March, std::chrono::day{1}};
}

}  // namespace

IisRefund iis_refund(Day opened, const Decimal& contributed, const Decimal& net_income) {
    const Decimal cap = Decimal::from_int(kYearlyCap);
    const Decimal gross = gross_from_net(net_income);
    const Decimal refund = marginal_tax(gross, std::min(contributed, cap));
    const int year = static_cast<int>(opened.year());
    const std::optional<std::int64_t> term =
        year >= kFirstTermYear ? std::optional<std::int64_t>(term_years(year)) : std::nullopt;
    return IisRefund{
        .term = term,
        .opened = opened,
        .contributed = contributed,
        .left = excess_over(cap, contributed),
        .refund = refund,
        .refund_more = minus(marginal_tax(gross, cap), refund),
        .gross = gross,
        .exempt_from = term ? years_later(opened, *term) : std::nullopt,
    };
}

}  // namespace korvelin::tax::calc
