/*
 * Compares the balances entered for an account with what its operations and statements say.
 * Neighbouring balances form pairs: the earlier one plus the operations in between must give the
 * later one, and a pair that differs is reported along with whether statements cover its days. A
 * second path sets each balance beside the statements' balance of the same day and turns the
 * result into text rows. Both paths run through shared templates that take their reads as
 * callables, so the same rules serve a direct read, a read bounded by days and the book's memo.
 */
#include "ledger/snapshots.hpp"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/report.hpp"
#include "store/query.hpp"
#include "store/records.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::snapshots {
namespace {

struct Noted {
    Snapshot snapshot;
    std::string note;
};

// Balances and notes from one query, so that a write between two reads cannot pair a
// note with another day's balance.
Result<std::vector<Noted>> load_noted(store::Connection& db, std::string_view account) {
    // The ascending order matters beyond display: the pair check takes neighbours in this list as
    // neighbours in time.
    KRV_TRY(auto rows, (store::query_rows<std::string, std::int64_t, std::string>(
                           db, "SELECT day, amount, COALESCE(note, '') FROM snapshot WHERE account = ? ORDER BY day",
                           account)));
    std::vector<Noted> out;
    out.reserve(rows.size());
    for (auto& [text, kopecks, note] : rows) {
        // One day that cannot be parsed fails the whole load; a skipped row would silently join
        // its two neighbours into a false pair.
        KRV_TRY(Day day, notation::parse_day(text));
        out.push_back(Noted{Snapshot{day, Decimal::from_kopecks(kopecks)}, std::move(note)});
    }
    return out;
}

struct KeptNoted {
    std::vector<Noted> noted;
};

// The account's balances and notes as read beside the book, read once per book.
Result<std::shared_ptr<const KeptNoted>> kept_noted(store::Connection& db, const Book& book, std::string_view account) {
    return book.memo.read_once<KeptNoted>(account, [&]() -> Result<KeptNoted> {
        KRV_TRY(auto noted, load_noted(db, account));
        return KeptNoted{std::move(noted)};
    });
}

// The pairs, the account's operations summed by `made_sums` when there are pairs and
// the statements' spans given by `spans` when a pair differs.
template <class MadeSums, class Spans>
Result<std::vector<SnapshotMismatch>> mismatches_with(store::Connection& db, std::string_view account,
                                                       const std::vector<Snapshot>& balances, MadeSums&& made_sums,
                                                       Spans&& spans) {
    // Asked before the pairs are counted, so a failing query is reported even for an account with
    // fewer than two balances.
    KRV_TRY(bool has_statements,
            store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM statement WHERE account = ?)", account));
    std::vector<SnapshotMismatch> out;
    if (balances.size() < 2) return out;
    // One read of the account's operations and of the statements serves every pair.
    KRV_TRY(balance::DaySums made, made_sums());
    // Stays null until a pair differs, so an account whose balances agree never reads the spans.
    // Shared ownership lets the book's memo hand over its copy as it is.
    std::shared_ptr<const report::KeptCoverage> coverage;
    for (std::size_t i = 1; i < balances.size(); ++i) {
        const Snapshot& a = balances[i - 1];
        const Snapshot& b = balances[i];
        // A balance includes its own day's operations, so a pair covers the days after `a.day` up
        // to and including `b.day`. With 100.00 on the 1st, 60.00 on the 5th and operations of
        // -30.00 between them, 70.00 is expected and the pair is reported. The next pair starts
        // from the entered 60.00, so one difference does not carry into later pairs.
        KRV_TRY(Decimal moved, balance::sum_between(made, a.day, b.day));
        KRV_TRY(Decimal expected, a.amount.add(moved));
        if (expected == b.amount) continue;
        bool covered = false;
        if (has_statements) {
            if (!coverage) {
                KRV_TRY(coverage, spans());
            }
            // The gap search starts a day after the earlier balance, which already holds that
            // day's operations. An account without statements never gets here and stays uncovered.
            covered = !report::has_gap(coverage->by_account, account, day::add_days(a.day, 1), b.day);
        }
        out.push_back(SnapshotMismatch{a.day, b.day, expected, b.amount, covered});
    }
    return out;
}

// The entered balances, each beside the statements' balance that day; the statements and
// operations read by `statement_history` once for every balance of the account.
template <class StatementHistory>
Result<std::vector<SnapshotEntry>> list_with(const std::vector<Noted>& noted, StatementHistory&& statement_history) {
    std::vector<SnapshotEntry> out;
    if (noted.empty()) return out;
    out.reserve(noted.size());
    KRV_TRY(balance::History read, statement_history());
    for (const Noted& n : noted) {
        KRV_TRY(balance::Balance statements, balance::statement_history_at(read, n.snapshot.day));
        // The note's text alone marks a balance as taken from a statement.
        const bool from_statement = n.note == store::records::kStatementBalanceNote;
        out.push_back(SnapshotEntry{n.snapshot.day, n.snapshot.amount, n.note, statements, from_statement});
    }
    return out;
}

std::vector<Snapshot> snapshots_of(const std::vector<Noted>& noted) {
    std::vector<Snapshot> out;
    out.reserve(noted.size());
    for (const Noted& n : noted) out.push_back(n.snapshot);
    return out;
}

}  // namespace

Result<std::vector<Snapshot>> load(store::Connection& db, std::string_view account) {
    KRV_TRY(auto noted, load_noted(db, account));
    return snapshots_of(noted);
}

Result<std::vector<Snapshot>> load(store::Connection& db, const Book& book, std::string_view account) {
    KRV_TRY(const auto kept, kept_noted(db, book, account));
    return snapshots_of(kept->noted);
}

// Checks the whole history from the database alone. The spans just read are wrapped in the type
// the book's memo keeps, so both sources fit one template.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account) {
    KRV_TRY(auto balances, load(db, account));
    return mismatches_with(
        db, account, balances, [&] { return balance::made_sums(db, account); },
        [&]() -> Result<std::shared_ptr<const report::KeptCoverage>> {
            KRV_TRY(report::StatementCoverage by_account, report::read_coverage(db));
            return std::make_shared<const report::KeptCoverage>(report::KeptCoverage{std::move(by_account)});
        });
}

// Widens the range to the balances around it, so that a pair straddling an end is loaded whole.
// With balances on the 1st, 10th, 20th and 30th, a range from the 12th to the 18th loads the 10th
// and the 20th. Where no balance lies on or after `to`, `to` itself is the upper limit.
Result<std::vector<Snapshot>> load(store::Connection& db, std::string_view account, Day from, Day to) {
    // Days are stored as "YYYY-MM-DD": their text sorts as the days do.
    KRV_TRY(auto rows, (store::query_rows<std::string, std::int64_t>(
                           db,
                           "SELECT day, amount FROM snapshot WHERE account = ?1 "
                           "AND day >= COALESCE((SELECT MAX(day) FROM snapshot WHERE account = ?1 AND day <= ?2), '') "
                           "AND day <= COALESCE((SELECT MIN(day) FROM snapshot WHERE account = ?1 AND day >= ?3), ?3) "
                           "ORDER BY day",
                           account, notation::day_text(from), notation::day_text(to))));
    std::vector<Snapshot> out;
    out.reserve(rows.size());
    for (const auto& [text, kopecks] : rows) {
        KRV_TRY(Day day, notation::parse_day(text));
        out.push_back(Snapshot{day, Decimal::from_kopecks(kopecks)});
    }
    return out;
}

Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account, Day from, Day to) {
    KRV_TRY(auto balances, load(db, account, from, to));
    return mismatches(db, account, std::move(balances), from, to);
}

// `balances` must ascend by day and may hold more than the range needs. A pair counts when it
// begins before `to` and ends after `from`; one that merely touches an end of the range is left
// out.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account,
                                                 std::vector<Snapshot> balances, Day from, Day to) {
    // Ascending, so the pairs that reach into the range follow each other.
    const auto reaches = [&](std::size_t i) { return balances[i - 1].day < to && balances[i].day > from; };
    // A pair is named by the index of its later balance, hence the start at 1.
    std::size_t first = 1;
    while (first < balances.size() && !reaches(first)) ++first;
    std::size_t last = first;
    while (last < balances.size() && reaches(last)) ++last;
    // The slice starts at `first - 1` to include the first pair's earlier balance. For balances on
    // the 1st, 10th, 20th and 30th and the range 12th to 18th, `first` is 2 and `last` is 3, which
    // keeps the 10th and the 20th.
    if (first >= balances.size()) balances.clear();
    else balances = std::vector<Snapshot>(balances.begin() + static_cast<std::ptrdiff_t>(first - 1),
                                          balances.begin() + static_cast<std::ptrdiff_t>(last));
    // Operations are summed over the kept pairs' full span, not the asked range: cutting at `from`
    // would drop movements that belong to the first pair. With no pairs the fallback days go
    // unused, as the check returns before summing.
    const Day after = balances.empty() ? from : balances.front().day;
    const Day through = balances.empty() ? to : balances.back().day;
    return mismatches_with(
        db, account, balances, [&] { return balance::made_sums(db, account, after, through); },
        [&]() -> Result<std::shared_ptr<const report::KeptCoverage>> {
            // Only this account's gaps within the pairs are asked: neither a long book's
            // other statements nor this account's far from the range are read.
            KRV_TRY(report::StatementCoverage by_account,
                    report::read_coverage(db, account, day::add_days(after, 1), through));
            return std::make_shared<const report::KeptCoverage>(report::KeptCoverage{std::move(by_account)});
        });
}

// `db` must hold the rows the book was built from, since balances and spans come from the book's
// memo while the statement check still queries `db`.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, const Book& book, std::string_view account) {
    KRV_TRY(auto balances, load(db, book, account));
    return mismatches_with(
        db, account, balances, [&] { return balance::made_sums(db, book, account); },
        [&] { return report::book_coverage(db, book); });
}

Result<std::vector<SnapshotEntry>> list(store::Connection& db, std::string_view account) {
    KRV_TRY(const auto noted, load_noted(db, account));
    return list_with(noted, [&] { return balance::load_statement_history(db, account); });
}

Result<std::vector<SnapshotEntry>> list(store::Connection& db, const Book& book, std::string_view account) {
    KRV_TRY(const auto kept, kept_noted(db, book, account));
    return list_with(kept->noted, [&] { return balance::load_statement_history(db, book, account); });
}

// Entered minus statements: 100.00 against 120.00 gives -20.00. Nothing is returned both when the
// two agree and when there is no statement balance; `entry.statements` tells these apart.
std::optional<Decimal> mismatch(const SnapshotEntry& entry) {
    if (!entry.statements) return std::nullopt;
    auto difference = entry.amount.sub(*entry.statements);
    // Two kopeck amounts cannot overflow the 96-bit mantissa.
    if (!difference || difference->is_zero()) return std::nullopt;
    return *difference;
}

records::SnapshotRow snapshot_row(const SnapshotEntry& entry) {
    records::SnapshotRow row;
    row.day = notation::day_text(entry.day);
    row.amount = notation::money_text(entry.amount);
    row.note = entry.note;
    row.from_statement = entry.from_statement;
    // The statements' balance is shown even when it agrees; `mismatch` is filled only for a
    // difference.
    if (entry.statements) row.statements = notation::money_text(*entry.statements);
    if (auto difference = mismatch(entry)) row.mismatch = notation::money_text(*difference);
    return row;
}

}  // namespace korvelin::ledger::snapshots
