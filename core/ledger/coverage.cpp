#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fmt/day.hpp"
#include "ledger/report.hpp"
#include "store/query.hpp"

namespace korvelin::ledger::report {
namespace {

std::vector<std::pair<Day, Day>> account_gaps(std::vector<CoveredSpan>& statements, Day start, Day end) {
    std::sort(statements.begin(), statements.end(),
              [](const CoveredSpan& a, const CoveredSpan& b) {
                  return std::tie(a.from, a.to, a.opening) < std::tie(b.from, b.to, b.opening);
              });
    std::vector<std::pair<Day, Day>> gaps;
    Day cursor = start;
    // Opened at zero: the account did not exist before its first statement.
    if (statements.front().opening == 0) cursor = std::max(start, statements.front().from);
    for (const CoveredSpan& s : statements) {
        if (s.from > cursor && cursor <= end) gaps.emplace_back(cursor, std::min(day::add_days(s.from, -1), end));
        cursor = std::max(cursor, day::add_days(s.to, 1));
    }
    if (cursor <= end) gaps.emplace_back(cursor, end);
    return gaps;
}

}  // namespace

Result<StatementCoverage> read_coverage(store::Connection& db) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::string, std::optional<std::int64_t>>(
                           db, "SELECT account, period_from, covered_to, opening FROM statement")));
    StatementCoverage coverage;
    for (auto& [account, from_text, to_text, opening] : rows) {
        KRV_TRY(Day from, fmt::parse_day(from_text));
        KRV_TRY(Day to, fmt::parse_day(to_text));
        coverage[std::move(account)].push_back({from, to, opening});
    }
    return coverage;
}

bool has_gap(const StatementCoverage& coverage, std::string_view account, Day start, Day end) {
    const auto found = coverage.find(account);
    if (found == coverage.end()) return false;
    std::vector<CoveredSpan> statements = found->second;
    return !account_gaps(statements, start, end).empty();
}

Result<CoverageGaps> statement_periods(store::Connection& db, Day start, Day end) {
    KRV_TRY(StatementCoverage by_account, read_coverage(db));
    CoverageGaps result;
    for (auto& [account, statements] : by_account) {
        auto gaps = account_gaps(statements, start, end);
        if (!gaps.empty()) result.emplace(account, std::move(gaps));
    }
    return result;
}

}  // namespace korvelin::ledger::report
