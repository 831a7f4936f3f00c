#include <algorithm>
#include <iterator>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "notation/day.hpp"
#include "ledger/report.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::report {
namespace {

bool before(const CoveredSpan& a, const CoveredSpan& b) {
    return std::tie(a.from, a.to, a.opening) < std::tie(b.from, b.to, b.opening);
}

// `statements` sorted by `before`, as read_coverage leaves them.
std::vector<std::pair<Day, Day>> account_gaps(const std::vector<CoveredSpan>& statements, Day start, Day end) {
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

bool plain_row(const store::Statement& row) {
    using Kind = store::Statement::CellKind;
    const store::Statement::Cell opening = row.cell(3);
    if (row.cell(0).kind != Kind::text || (opening.kind != Kind::null && opening.kind != Kind::integer)) return false;
    for (int column : {1, 2}) {
        const store::Statement::Cell day = row.cell(column);
        if (day.kind != Kind::text || !notation::parse_day(day.text)) return false;
    }
    return true;
}

}  // namespace

namespace {

// Rows of (account, period_from, covered_to, opening), by account and ascending.
template <class... Args>
Result<StatementCoverage> coverage_of(store::Connection& db, std::string_view sql, const Args&... args) {
    KRV_TRY(auto rows,
            (store::query_rows<std::string, std::string, std::string, std::optional<std::int64_t>>(db, sql, args...)));
    StatementCoverage coverage;
    for (auto& [account, from_text, to_text, opening] : rows) {
        KRV_TRY(Day from, notation::parse_day(from_text));
        KRV_TRY(Day to, notation::parse_day(to_text));
        coverage[std::move(account)].push_back({from, to, opening, to});
    }
    for (auto& [account, statements] : coverage) {
        std::sort(statements.begin(), statements.end(), before);
        Day reach = statements.front().to;
        for (CoveredSpan& s : statements) s.reach = reach = std::max(reach, s.to);
    }
    return coverage;
}

}  // namespace

Result<StatementCoverage> read_coverage(store::Connection& db) {
    return coverage_of(db, "SELECT account, period_from, covered_to, opening FROM statement");
}

Result<StatementCoverage> read_coverage(store::Connection& db, std::string_view account) {
    return coverage_of(db, "SELECT account, period_from, covered_to, opening FROM statement WHERE account = ?", account);
}

Result<StatementCoverage> read_coverage(store::Connection& db, std::string_view account, Day start, Day end) {
    // The statements before `start` only carry its cursor past their furthest day, and
    // the first one's opening decides where the account begins; a statement beginning
    // after `end` ends any check at a gap, as no statement would. Days are stored as
    // "YYYY-MM-DD": their text sorts as the days do. A row read twice changes nothing.
    return coverage_of(
        db,
        "SELECT * FROM (SELECT account, period_from, covered_to, opening FROM statement WHERE account = ?1 "
        "ORDER BY period_from, covered_to, opening LIMIT 1) "
        "UNION ALL SELECT account, period_from, MAX(covered_to), opening FROM statement "
        "WHERE account = ?1 AND period_from < ?2 GROUP BY account "
        "UNION ALL SELECT account, period_from, covered_to, opening FROM statement "
        "WHERE account = ?1 AND period_from >= ?2 AND period_from <= ?3",
        account, notation::day_text(start), notation::day_text(end));
}

Status check_coverage(store::Connection& db) {
    // Read in place, without keeping a row: the feed asks this on every page. Anything
    // that does not read plainly is read again the general way, for its failure.
    const auto plain = [&]() -> Result<bool> {
        KRV_TRY(store::Statement stmt, db.prepare("SELECT account, period_from, covered_to, opening FROM statement"));
        while (true) {
            KRV_TRY(bool row, stmt.step());
            if (!row) return true;
            if (!plain_row(stmt)) return false;
        }
    };
    if (const Result<bool> all = plain(); all && *all) return {};
    KRV_CHECK(read_coverage(db));
    return {};
}

bool has_gap(const StatementCoverage& coverage, std::string_view account, Day start, Day end) {
    const auto found = coverage.find(account);
    if (found == coverage.end()) return false;
    const std::vector<CoveredSpan>& statements = found->second;
    Day cursor = start;
    if (statements.front().opening == 0) cursor = std::max(start, statements.front().from);
    // The statements that begin before `start` open no gap within it: they only carry
    // the cursor past the last day any of them covers.
    const auto first = std::partition_point(statements.begin(), statements.end(),
                                            [&](const CoveredSpan& s) { return s.from < start; });
    if (first != statements.begin()) cursor = std::max(cursor, day::add_days(std::prev(first)->reach, 1));
    for (auto s = first; s != statements.end() && cursor <= end; ++s) {
        if (s->from > cursor) return true;
        cursor = std::max(cursor, day::add_days(s->to, 1));
    }
    return cursor <= end;
}

namespace {

CoverageGaps gaps_of(const StatementCoverage& by_account, Day start, Day end) {
    CoverageGaps result;
    for (const auto& [account, statements] : by_account) {
        auto gaps = account_gaps(statements, start, end);
        if (!gaps.empty()) result.emplace(account, std::move(gaps));
    }
    return result;
}

}  // namespace

Result<CoverageGaps> statement_periods(store::Connection& db, Day start, Day end) {
    KRV_TRY(StatementCoverage by_account, read_coverage(db));
    return gaps_of(by_account, start, end);
}

Result<std::shared_ptr<const KeptCoverage>> book_coverage(store::Connection& db, const Book& book) {
    return book.memo.coverage([&]() -> Result<std::shared_ptr<const KeptCoverage>> {
        KRV_TRY(StatementCoverage by_account, read_coverage(db));
        return std::make_shared<const KeptCoverage>(KeptCoverage{std::move(by_account)});
    });
}

Status check_coverage(store::Connection& db, const Book& book) {
    KRV_CHECK(book_coverage(db, book));
    return {};
}

Result<CoverageGaps> statement_periods(store::Connection& db, const Book& book, Day start, Day end) {
    KRV_TRY(const std::shared_ptr<const KeptCoverage> kept, book_coverage(db, book));
    return gaps_of(kept->by_account, start, end);
}

}  // namespace korvelin::ledger::report
