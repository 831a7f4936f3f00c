/*
 * Groups incoming ledger operations into payouts and works out which pay days are still to come.
 * `received` ties an operation to the nearest nominal pay day of its source, or, for a source
 * without pay days, to a run of close dates. `upcoming` then needs that result, since it passes
 * over nominal days that have already been paid. Dates are kept nominal throughout, and the move
 * from a weekend to Friday is applied only when days are compared, so a payout is still recognised
 * by its calendar day.
 */
#include "budget/payouts.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

namespace korvelin::budget::payouts {
namespace {

// Runs of incoming money of a source without pay days, split by longer gaps.
constexpr long long kRunGapDays = 3;

// The first source with the label wins. The pointer leads into the caller's vector, and null means
// the party is no payout source.
const PaySource* source_of(const std::vector<PaySource>& sources, std::string_view party) {
    for (const PaySource& source : sources)
        if (source.label == party) return &source;
    return nullptr;
}

// Adding to a year_month carries into the next year, so a date in December gives 1 January.
Day first_of_next_month(Day date) {
    const std::chrono::year_month next = std::chrono::year_month(date.year(), date.month()) + std::chrono::months(1);
    return next / std::chrono::day(1);
}

// Whether the operation of `date` (scheduled for `nominal`) belongs to `payout`.
bool joins(const Payout& payout, Day date, const std::optional<Day>& nominal) {
    if (nominal) return payout.nominal == nominal;
    // The gap is counted from the last operation and not from the first, so a run may grow longer
    // than the limit: the 1st, 4th and 7th make one payout, and the 11th starts another. This
    // needs the operations in date order.
    return day::days_between(payout.last, date) <= kRunGapDays;
}

void absorb(Payout& payout, const ledger::LedgerOp& op) {
    payout.first = std::min(payout.first, op.date);
    payout.last = std::max(payout.last, op.date);
    // Amounts are 64-bit kopecks: their sum cannot leave 96 bits for any list in memory.
    if (auto sum = payout.amount.add(op.amount)) payout.amount = *sum;
    ++payout.count;
    // Each account is listed once, in the order in which its first operation was met.
    if (std::find(payout.accounts.begin(), payout.accounts.end(), op.account.view()) == payout.accounts.end())
        payout.accounts.push_back(op.account.str());
}

}  // namespace

// A day the month lacks becomes its last one: 31 in February 2025 gives the 28th. Only the upper
// end is clamped, so `n` has to be at least 1.
Day day_in_month(std::chrono::year_month month, std::uint32_t n) {
    const Day last = (month / std::chrono::last);
    const auto clamped = std::min<unsigned>(n, static_cast<unsigned>(last.day()));
    return month / std::chrono::day(clamped);
}

std::vector<Day> pay_dates_around(Day date, const std::vector<std::uint32_t>& days) {
    std::vector<Day> dates;
    if (days.empty()) return dates;
    const std::chrono::year_month middle(date.year(), date.month());
    // The neighbouring months are needed near a month's edge: with pay day 30, the closest one to
    // 2 March lies in February.
    for (int shift = -1; shift <= 1; ++shift)
        for (std::uint32_t n : days) dates.push_back(day_in_month(middle + std::chrono::months(shift), n));
    // Clamping can make two pay days fall together, as 30 and 31 do in February. `unique` drops
    // only adjacent equals, hence the sort before it.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

Day nearest_pay_day(Day date, const std::vector<std::uint32_t>& days) {
    const std::vector<Day> dates = pay_dates_around(date, days);
    // Needs at least one pay day, or there is no front element; both callers check for that first.
    Day best = dates.front();
    long long best_distance = std::llabs(day::days_between(date, best));
    for (const Day& candidate : dates) {
        const long long distance = std::llabs(day::days_between(date, candidate));
        if (distance <= best_distance) {  // ascending, so a tie goes to the later date
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

// The result is strictly later than `date`, which is what lets the loop in `upcoming` move on.
Day next_pay_day(Day date, const std::vector<std::uint32_t>& days) {
    for (const Day& candidate : pay_dates_around(date, days))
        if (candidate > date) return candidate;
    for (const Day& candidate : pay_dates_around(first_of_next_month(date), days))
        if (candidate > date) return candidate;
    return first_of_next_month(date);  // unreachable with pay days: next month always has one
}

// Saturday 15 and Sunday 16 March 2025 both give Friday the 14th. The result may fall in the month
// before: Sunday 1 June 2025 gives 30 May.
Day shift_weekend(Day date) {
    const unsigned weekday = day::iso_weekday(date);
    if (weekday == 6) return day::add_days(date, -1);
    if (weekday == 7) return day::add_days(date, -2);
    return date;
}

bool due_before(const store::budget::PayoutSchedule& schedule, Day payout_day, std::optional<Day> next) {
    if (schedule.every_payout()) return true;
    const std::chrono::year_month month(payout_day.year(), payout_day.month());
    Day due = day_in_month(month, *schedule.day);
    // A day already past in the payout's month means the next month's. For a payout on 20 March
    // and day 5, the due date is 5 April: covered if the next payout comes on the 10th, not if it
    // comes on the 4th. With no next payout it is always covered.
    if (due < payout_day) due = day_in_month(month + std::chrono::months(1), *schedule.day);
    return !next || due < *next;
}

std::vector<Payout> received(const std::vector<ledger::LedgerOp>& ops, const std::vector<PaySource>& sources,
                             const ledger::CancelSet& cancelled) {
    std::vector<const ledger::LedgerOp*> incoming;
    for (const ledger::LedgerOp& op : ops)
        if (op.group == ledger::OpGroup::income && op.amount.sign() > 0 && !cancelled.contains(op.id))
            incoming.push_back(&op);
    // Date order is what `joins` relies on to measure gaps; the stable sort keeps operations of
    // one day in the report's order.
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const ledger::LedgerOp* a, const ledger::LedgerOp* b) { return a->date < b->date; });

    std::vector<Payout> made;
    for (const ledger::LedgerOp* op : incoming) {
        const PaySource* source = source_of(sources, op->party.view());
        if (source == nullptr) continue;
        std::optional<Day> nominal;
        if (!source->days.empty()) nominal = nearest_pay_day(op->date, source->days);
        // Searched from the newest payout back, so a source without pay days is matched against
        // its latest run first.
        auto match = std::find_if(made.rbegin(), made.rend(), [&](const Payout& payout) {
            return payout.party == source->label && joins(payout, op->date, nominal);
        });
        if (match != made.rend()) {
            absorb(*match, *op);
            continue;
        }
        made.push_back(Payout{.party = source->label,
                              .accounts = {op->account.str()},
                              .amount = op->amount,
                              .count = 1,
                              .first = op->date,
                              .last = op->date,
                              .nominal = nominal});
    }
    std::stable_sort(made.begin(), made.end(), [](const Payout& a, const Payout& b) { return a.first < b.first; });
    return made;
}

std::vector<UpcomingPayDay> upcoming(const std::vector<PaySource>& sources, const std::vector<Payout>& received,
                                     Day today) {
    // The key pairs the source with the nominal day, so two sources paying on the same date do not
    // hide each other.
    std::set<std::pair<std::string_view, Day>> arrived;
    for (const Payout& payout : received)
        if (payout.nominal) arrived.emplace(payout.party, *payout.nominal);

    std::vector<UpcomingPayDay> expected;
    for (const PaySource& source : sources) {
        if (source.days.empty()) continue;
        // Ends: candidates grow past today and past the finitely many received dates.
        Day candidate = nearest_pay_day(today, source.days);
        // Passes over days that are gone or already paid. On Monday 17 March 2025 with pay day 15,
        // the nearest is Saturday the 15th, expected on the 14th, so the candidate becomes 15
        // April. A salary that came early is skipped in the same way.
        while (shift_weekend(candidate) < today || arrived.contains({source.label, candidate}))
            candidate = next_pay_day(candidate, source.days);
        expected.push_back({source.label, candidate});
        expected.push_back({source.label, next_pay_day(candidate, source.days)});
    }
    // Ordered by the day the money is expected, not the nominal one: a Sunday and the Friday
    // before it are equal here and keep the order of their sources.
    std::stable_sort(expected.begin(), expected.end(), [](const UpcomingPayDay& a, const UpcomingPayDay& b) {
        return shift_weekend(a.date) < shift_weekend(b.date);
    });
    return expected;
}

}  // namespace korvelin::budget::payouts
