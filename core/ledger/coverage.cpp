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

struct Covered {
    Day from;
    Day to;
    std::optional<std::int64_t> opening;  // kopecks

    auto key() const { return std::tie(from, to, opening); }
};

std::vector<std::pair<Day, Day>> account_gaps(std::vector<Covered>& statements, Day start, Day end) {
    std::sort(statements.begin(), statements.end(),
              [](const Covered& a, const Covered& b) { return a.key() < b.key(); });
    std::vector<std::pair<Day, Day>> gaps;
    Day cursor = start;
    // Opened at zero: the account did not exist before its first statement.
    if (statements.front().opening == 0) cursor = std::max(start, statements.front().from);
    for (const Covered& s : statements) {
        if (s.from > cursor && cursor <= end) gaps.emplace_back(cursor, std::min(day::add_days(s.from, -1), end));
        cursor = std::max(cursor, day::add_days(s.to, 1));
    }
    if (cursor <= end) gaps.emplace_back(cursor, end);
    return gaps;
}

}  // namespace

Result<CoverageGaps> statement_periods(store::Connection& db, Day start, Day end) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::string, std::optional<std::int64_t>>(
                           db, "SELECT account, period_from, covered_to, opening FROM statement")));
    std::map<std::string, std::vector<Covered>, std::less<>> by_account;
    for (auto& [account, from_text, to_text, opening] : rows) {
        KRV_TRY(Day from, fmt::parse_day(from_text));
        KRV_TRY(Day to, fmt::parse_day(to_text));
        by_account[std::move(account)].push_back({from, to, opening});
    }
    CoverageGaps result;
    for (auto& [account, statements] : by_account) {
        auto gaps = account_gaps(statements, start, end);
        if (!gaps.empty()) result.emplace(account, std::move(gaps));
    }
    return result;
}

}  // namespace korvelin::ledger::report
