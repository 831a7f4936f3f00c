/*
 * Finds the first and last day of a tax year and copies out the book's operations booked between
 * two days, classifying the copies.
 */
#include "tax/year_ops.hpp"

#include <algorithm>

#include "ledger/prepare.hpp"

namespace korvelin::tax::year {

std::optional<YearDays> days_of(std::int32_t year, int last_year) {
    if (year < day::kFirstYear || year > std::min(last_year, day::kLastYear)) return std::nullopt;
    return YearDays{day::from_ymd(year, 1, 1), day::from_ymd(year, 12, 31)};
}

std::vector<ledger::LedgerOp> classified(const ledger::Book& book, Day first, Day last) {
    // The book is in book-date order, so the span is one run of it.
    const auto from = std::lower_bound(book.ops.begin(), book.ops.end(), first,
                                       [](const ledger::LedgerOp& op, Day d) { return op.book_date < d; });
    // Searching onward from `from` means the end never precedes the start: if `last` is before
    // `first`, the span is empty.
    const auto to = std::upper_bound(from, book.ops.end(), last,
                                     [](Day d, const ledger::LedgerOp& op) { return d < op.book_date; });
    // The book is const, so classification works on these copies.
    std::vector<ledger::LedgerOp> ops(from, to);
    ledger::prepare(book, ops, book.categories);
    return ops;
}

}  // namespace korvelin::tax::year
