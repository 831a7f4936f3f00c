#pragma once
// The year's operations as the tax figures read them: copies of the book's operations
// booked in a span of days, classified, the book left untouched.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/day.hpp"
#include "ledger/book.hpp"

namespace korvelin::tax::year {

struct YearDays {
    Day first;  // 1 January
    Day last;   // 31 December
};

// None for a year outside 1..`last_year` (at most the calendar's last year).
std::optional<YearDays> days_of(std::int32_t year, int last_year = day::kLastYear);

// Copies of the operations booked in [first, last], in book order, classified.
std::vector<ledger::LedgerOp> classified(const ledger::Book& book, Day first, Day last);

}  // namespace korvelin::tax::year
