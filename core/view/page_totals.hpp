#pragma once
// The rouble totals under the operations feed, summed over every operation that
// matched the query, not only the page shown.
#include <cstdint>

#include "base/decimal.hpp"
#include "ledger/book.hpp"
#include "records/ops_page.hpp"
#include "view/cancel_set.hpp"

namespace korvelin::view::operations {

struct OpsTotalsSums {
    Decimal spending_sum;  // "трата"; negative as a rule
    std::uint64_t spending_count = 0;
    Decimal income_sum;  // "поступление"
    std::uint64_t income_count = 0;
    Decimal neutral_sum;  // every other group
    std::uint64_t neutral_count = 0;
    std::uint64_t unpriced = 0;
    bool approx = false;
};

// A cancelled operation counts nowhere; one without a rouble value only as unpriced.
// Fails only when a sum leaves the decimal's range.
Status add_to_totals(OpsTotalsSums& sums, const ledger::LedgerOp& op, const ledger::Book& book,
                     const CancelSet& cancelled);
records::OpsTotals totals_to_strings(const OpsTotalsSums& sums);

// A day's heading: income and spending in roubles, the approximate flag as in the totals,
// and how many operations the day has; own movements, cancelled operations and those
// without a rouble value count only in `count`.
struct DaySums {
    Decimal sum;
    bool approx = false;
    std::uint64_t count = 0;
};

Status add_to_day(DaySums& day, const ledger::LedgerOp& op, const ledger::Book& book, const CancelSet& cancelled);

}  // namespace korvelin::view::operations
