#pragma once
// Payouts of the distributing parties: the pay dates around a day, the incoming
// operations grouped into payouts, and the payouts still to come. Pure functions of
// their arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "ledger/book.hpp"
#include "ledger/cancel_set.hpp"
#include "store/budget.hpp"

namespace korvelin::budget {

// A distributing party as the ledger names it, with its pay days (1..31, increasing,
// distinct; may be empty).
struct PaySource {
    std::string label;
    std::vector<std::uint32_t> days;
};

// A payout that has arrived: one or more incoming operations of one source.
struct Payout {
    std::string party;                  // the source's label
    std::vector<std::string> accounts;  // each once, in order of first appearance
    Decimal amount;                     // in each account's own currency, unconverted
    std::uint64_t count = 0;
    Day first;
    Day last;
    std::optional<Day> nominal;  // the scheduled pay date; none for a source without pay days
};

struct UpcomingPayDay {
    std::string party;
    Day date;  // as scheduled, not moved for a weekend
};

namespace payouts {

// Day `n` of the month, or the month's last day when it has fewer.
Day day_in_month(std::chrono::year_month month, std::uint32_t n);
// The pay dates of the month before, of and after the date's, ascending and distinct.
std::vector<Day> pay_dates_around(Day date, const std::vector<std::uint32_t>& days);
// The pay date nearest to `date`, the later one of two equally near. `days` not empty.
Day nearest_pay_day(Day date, const std::vector<std::uint32_t>& days);
// The first pay date strictly after `date`. `days` not empty.
Day next_pay_day(Day date, const std::vector<std::uint32_t>& days);
// A Saturday or Sunday moved back to the Friday before.
Day shift_weekend(Day date);
// Whether an account or item on this schedule is funded from the payout of
// `payout_day`, the next payout being `next` (none when unknown).
bool due_before(const store::budget::PayoutSchedule& schedule, Day payout_day, std::optional<Day> next);
// Classified operations of group "поступление" and amount above zero, of the sources,
// grouped into payouts: by scheduled date for a source with pay days, by runs with gaps
// of at most 3 days without; a cancellation and the charge it takes back (in
// `cancelled`) are no payout. Ordered by `first`.
std::vector<Payout> received(const std::vector<ledger::LedgerOp>& ops, const std::vector<PaySource>& sources,
                             const ledger::CancelSet& cancelled = {});
// Two entries per source with pay days: the first pay date whose moved date is not
// before today and that has not been received, and the one after it. Ordered by the
// moved date.
std::vector<UpcomingPayDay> upcoming(const std::vector<PaySource>& sources, const std::vector<Payout>& received,
                                     Day today);

}  // namespace payouts
}  // namespace korvelin::budget
