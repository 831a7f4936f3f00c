/*
 * Computes analytics for a range in one pass over the period report's operations. build first cuts
 * the range to the book's earliest operation and splits it into calendar months; a month's
 * position in that list is then the index into the monthly sums, the category tallies and the
 * full-month flags alike. An operation's group decides which sum it joins and whether it also
 * counts under a category and counterparty. The amounts stay decimal until the walk is over, when
 * the rows are formatted and the capital series is added for the same range.
 */
#include "view/analytics.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/report.hpp"
#include "ledger/title.hpp"
#include "view/capital.hpp"

namespace korvelin::view::analytics {
namespace {

// Months from the month of `from` to the month of `to`.
std::size_t month_index(Day from, Day to) {
    // From 2023-11-15 to 2024-02-03: 1 * 12 + 2 - 11 = 3. The months go through unsigned to int
    // because 2 - 11 would wrap around in unsigned arithmetic. Days of the month play no part, and
    // an earlier month counts as 0.
    const int diff = (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12 +
                     static_cast<int>(static_cast<unsigned>(to.month())) -
                     static_cast<int>(static_cast<unsigned>(from.month()));
    return diff < 0 ? 0 : static_cast<std::size_t>(diff);
}

Day first_day_of_book(const ledger::Book& book, Day start, Day end) {
    // With no operations the range shrinks to its last day, so the result holds a single month
    // instead of a long row of empty ones.
    if (book.ops.empty()) return std::max(start, end);
    // The book is in booking order; the operation's own date can be earlier.
    Day earliest = book.ops.front().date;
    for (const ledger::LedgerOp& op : book.ops) earliest = std::min(earliest, op.date);
    return std::max(start, earliest);
}

// Adds in place and passes on the error of Decimal::add, so that a failed sum stops the build.
Status add_to(Decimal& sum, const Decimal& value) {
    KRV_TRY(sum, sum.add(value));
    return {};
}

// The rows of one side (spending or income) while the range is walked.
struct CategoryTally {
    std::vector<CategorySums> rows;  // in order of first operation

    Status add(const ledger::LedgerOp& op, std::size_t month, std::size_t month_count, const Decimal& value,
               Display display) {
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const CategorySums& r) { return r.name == op.category.view(); });
        if (row == rows.end()) {
            // A new category starts with a zero for every month of the range, not just those seen
            // so far, so any valid month index fits and months without operations show as zero.
            rows.push_back({op.category.str(), std::vector<Decimal>(month_count), {}});
            // push_back may move the storage, so the iterator is taken anew; the same holds for
            // the parties below.
            row = std::prev(rows.end());
        }
        KRV_CHECK(add_to(row->months[month], value));

        const std::string name = counterparty_name(op, display);
        auto party = std::find_if(row->parties.begin(), row->parties.end(),
                                  [&](const PartyTotal& p) { return p.name == name; });
        if (party == row->parties.end()) {
            row->parties.push_back({name, Decimal{}, 0});
            party = std::prev(row->parties.end());
        }
        // A counterparty is summed over the whole range, not by month, and its count rises by one
        // per operation.
        KRV_CHECK(add_to(party->rub, value));
        ++party->count;
        return {};
    }
};

}  // namespace

Day month_start(Day d) { return d.year() / d.month() / 1; }

// Starts from the first of the month, so the clamping never applies: 2024-01-31 gives 2024-02-01.
Day month_end(Day d) { return day::add_months_clamped(month_start(d), 1); }

std::vector<MonthSpan> month_spans(Day start, Day end) {
    std::vector<MonthSpan> spans;
    // Steps from first day to first day. For 2024-01-20 to 2024-03-31 it yields January cut to the
    // 20th and marked partial, then February and March in full. Past the calendar's last month the
    // next day sorts after `end`, which ends the loop.
    for (Day first = month_start(start); first <= end; first = month_end(first)) {
        // day::month_end is the last day of the month, unlike this namespace's month_end, the
        // first day of the next one.
        const Day last = day::month_end(first);
        spans.push_back({first, std::max(first, start), std::min(last, end), first < start || end < last});
    }
    return spans;
}

// Each sum needs an entry for every month, as `i` indexes them all; build sizes them from the same
// spans.
std::vector<records::MonthSummary> month_rows(const std::vector<MonthSpan>& months, const MonthlySums& sums) {
    std::vector<records::MonthSummary> rows;
    rows.reserve(months.size());
    for (std::size_t i = 0; i < months.size(); ++i) {
        const MonthSpan& m = months[i];
        rows.push_back({day::year_month(m.first), notation::day_text(m.start), notation::day_text(m.end), m.partial,
                        notation::money_text(sums.income[i]), notation::money_text(sums.spending[i]),
                        notation::money_text(sums.outside[i]), notation::money_text(sums.unmatched_in[i]),
                        notation::money_text(sums.unmatched_out[i])});
    }
    return rows;
}

NameSet party_category_names(const std::vector<ledger::LedgerOp>& ops) {
    NameSet names;
    for (const ledger::LedgerOp& op : ops)
        if (op.category_party) names.emplace(op.category.view());
    return names;
}

bool is_own_party_transfer(const ledger::Book& book, const ledger::LedgerOp& op) {
    return op.group == ledger::OpGroup::unpaired && book.own_parties.contains(op.party.view());
}

// The empty test comes first because front() on an empty view is undefined.
bool is_placeholder_party(std::string_view party) { return !party.empty() && party.front() == '<'; }

std::string counterparty_name(const ledger::LedgerOp& op, Display display) {
    if (!op.party.empty() && !is_placeholder_party(op.party.view())) return op.party.str();
    const bool cleaned = display == Display::anonymised;
    // Operations whose texts normalize to the same title are counted as one counterparty.
    return title::normalize(cleaned ? op.text.view() : op.description.view(), op.kind);
}

Result<records::Analytics> build(store::Connection& db, const ledger::Book& book, Day start, Day end,
                                 Display display) {
    // Replaces `start` from here on: the spans, the report and the capital series must all begin
    // on the same day for their months to line up.
    const Day first = first_day_of_book(book, start, end);
    const std::vector<MonthSpan> spans = month_spans(first, end);
    KRV_TRY(const ledger::PeriodReport report, ledger::report::build(db, book, first, end));

    MonthlySums sums(spans.size());
    CategoryTally spending;
    CategoryTally income;
    std::set<std::string, std::less<>> missing;
    const ledger::CancelSet& cancelled = *report.cancelled;

    for (const ledger::LedgerOp& op : report.ops) {
        const std::size_t month = month_index(first, op.date);
        if (month >= spans.size()) continue;  // outside the range; the report keeps none
        std::vector<Decimal>* monthly = nullptr;
        CategoryTally* tally = nullptr;
        bool negate = false;
        switch (op.group) {
            case ledger::OpGroup::spending:
                // The sign is turned so that spending reads positive: an operation of -1000
                // roubles adds 1000, and one of +200 in this group takes 200 off, leaving 800.
                monthly = &sums.spending, tally = &spending, negate = true;
                break;
            case ledger::OpGroup::income:
                monthly = &sums.income, tally = &income;
                break;
            case ledger::OpGroup::outside:
                // No tally is set, so these amounts appear in the monthly sums but under no
                // category or counterparty.
                monthly = &sums.outside;
                break;
            case ledger::OpGroup::unpaired: {
                // Left out of both unmatched sums, which are for transfers whose second side could
                // have been found.
                if (is_own_party_transfer(book, op)) continue;
                // Without a rate an unpaired transfer is left out unlisted.
                const auto rub = ledger::amount_rub(book, op);
                if (!rub) continue;
                if (rub->sign() > 0) {
                    KRV_CHECK(add_to(sums.unmatched_in[month], *rub));
                } else {
                    KRV_CHECK(add_to(sums.unmatched_out[month], -*rub));
                }
                continue;
            }
            default:
                continue;
        }
        if (cancelled.contains(op.id)) continue;  // counts in no month, as in the feed
        const auto rub = ledger::amount_rub(book, op);
        if (!rub) {
            // The amount joins no sum, but its currency is reported. The set names each currency
            // once, in sorted order.
            missing.insert(op.currency.str());
            continue;
        }
        const Decimal value = negate ? -*rub : *rub;
        KRV_CHECK(add_to((*monthly)[month], value));
        if (tally) KRV_CHECK(tally->add(op, month, spans.size(), value, display));
    }

    FullMonths full;
    full.reserve(spans.size());
    // One flag per span, which the averages use to pass over months cut by the range.
    for (const MonthSpan& m : spans) full.push_back(!m.partial);
    const NameSet by_party = party_category_names(report.ops);

    records::Analytics result;
    result.start = notation::day_text(first);
    result.end = notation::day_text(end);
    result.months = month_rows(spans, sums);
    KRV_TRY(result.spending, category_rows(spending.rows, book.categories, full, by_party));
    KRV_TRY(result.income, category_rows(income.rows, book.categories, full, by_party));
    KRV_TRY(result.capital, capital::history(db, book, first, end));
    result.missing_rates.assign(missing.begin(), missing.end());
    return result;
}

}  // namespace korvelin::view::analytics
