#pragma once
// Analytics over a range of days: income, spending, the sums outside the totals and
// the own transfers without a second side, month by month in roubles; spending and
// income by category with their biggest counterparties; the capital series beside.
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/analytics.hpp"
#include "view/analytics_rows.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
struct LedgerOp;
}  // namespace korvelin::ledger

namespace korvelin::view::analytics {

// The first day of the day's month.
Day month_start(Day d);
// The first day of the next month: the month's end, exclusive (past the calendar's last
// month a day that is not valid and sorts after every valid day).
Day month_end(Day d);

// One calendar month the range touches, cut to the range.
struct MonthSpan {
    Day first;  // the month's first day
    Day start;  // the later of `first` and the range's first day
    Day end;    // the earlier of the month's last day and the range's last day
    bool partial = false;
};

// Every month from the month of `start` while its first day is not after `end`;
// one month (of `start`) at least.
std::vector<MonthSpan> month_spans(Day start, Day end);

// The five monthly sums, one entry per month; spending and unmatched out count
// positive.
struct MonthlySums {
    std::vector<Decimal> income;
    std::vector<Decimal> spending;
    std::vector<Decimal> outside;
    std::vector<Decimal> unmatched_in;
    std::vector<Decimal> unmatched_out;

    explicit MonthlySums(std::size_t months)
        : income(months), spending(months), outside(months), unmatched_in(months), unmatched_out(months) {}
};

std::vector<records::MonthSummary> month_rows(const std::vector<MonthSpan>& months, const MonthlySums& sums);

// The category names that some operation got from its party.
NameSet party_category_names(const std::vector<ledger::LedgerOp>& ops);
// A transfer with an untracked own account: it has no second side by nature.
bool is_own_party_transfer(const ledger::Book& book, const ledger::LedgerOp& op);
// "<организация>", "<ФИО>"...: a party that names nobody.
bool is_placeholder_party(std::string_view party);
// The counterparty an operation counts under: its party, or the title of its text
// (the cleaned text under the anonymised display) for none or a placeholder.
std::string counterparty_name(const ledger::LedgerOp& op, Display display);

// [start, end] starting no earlier than the book's first operation. Database errors
// of the period report and of the capital series are returned unchanged.
Result<records::Analytics> build(store::Connection& db, const ledger::Book& book, Day start, Day end,
                                 Display display = Display::plain);

}  // namespace korvelin::view::analytics
