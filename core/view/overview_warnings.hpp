#pragma once
// What keeps the overview from being complete or trustworthy, one warning each, with
// the texts the interface shows unchanged. The overview calls these in a fixed order
// and never sorts the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "ledger/report.hpp"
#include "records/overview.hpp"
#include "view/overview_blocks.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::view::overview::warnings {

records::OverviewWarning no_balance(const records::AccountRow& row);
// The pairs of hand-entered balances that the operations contradict, then the entered
// balances that the statements contradict: those whose day lies in [start, end], or the
// latest one when none does, the last one given counting the others in `more`. The
// whole history's are worked out once per book.
Status snapshot(store::Connection& db, const ledger::Book& book, const records::AccountRow& row, Day start, Day end,
                std::vector<records::OverviewWarning>& out);
// The row's data_to must read as a day.
Result<records::OverviewWarning> stale(const records::AccountRow& row);
// One warning naming the currencies of `missing` in their order; none when it is empty.
void no_rate(const std::vector<std::string>& missing, std::vector<records::OverviewWarning>& out);
// The report's uncovered spans of accounts that are listed, not archived, and whose
// statements reach into the span.
void gaps(const ledger::CoverageGaps& gaps, const ledger::Book& book, const std::vector<records::AccountRow>& rows,
          std::vector<records::OverviewWarning>& out);
records::OverviewWarning label_conflict(std::string_view label);
records::OverviewWarning proposals(std::int64_t pending);
records::OverviewWarning unmatched(std::uint64_t in_period, const UnpairedTotal& total);

}  // namespace korvelin::view::overview::warnings
