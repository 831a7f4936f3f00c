/*
 * Builds the account list and the per-account statement lists from stored rows, balance lookups
 * and the day's rates. Both list_with_money overloads end in list_accounts: a null book makes each
 * call query the database, while a given book keeps the query results in its memo and, when its
 * sums qualify, answers the balances. For an account the order is balance, securities, statements,
 * then the row, since strings are moved out of the coverage row at the end. The range view goes
 * another way, from the same kept rows through reaching. An error on one account fails the whole
 * call.
 */
#include "view/accounts.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "statement/bank.hpp"
#include "statement/statement.hpp"
#include "store/invest_history.hpp"
#include "store/query.hpp"

namespace korvelin::view::accounts {
namespace {

// The currency is that of the statement the aggregates settle on in the table's order:
// "+" keeps the account's index out, which would take them in another.
constexpr std::string_view kCoverageSql =
    "SELECT a.folder, a.name, a.bank, a.kind, s.currency, MIN(s.period_from), MAX(s.covered_to), a.archived, "
    "a.bank_name "
    "FROM account a JOIN statement s ON +s.account = a.folder GROUP BY a.folder ORDER BY a.position, a.folder";
// Statements of one first day in the order of their import.
constexpr std::string_view kStatementsSql =
    "SELECT s.period_from, s.covered_to, s.created, s.file_path, s.opening, s.closing, s.imported_at, s.id, s.level, "
    "a.bank, a.bank_name FROM statement s JOIN account a ON a.folder = s.account "
    "WHERE s.account = ? ORDER BY s.period_from, s.id";

// No value stays no value, so an opening or closing that was not stored is never shown as zero;
// 12345 kopecks become the text of 123.45.
std::optional<std::string> money(const std::optional<std::int64_t>& kopecks) {
    if (!kopecks) return std::nullopt;
    return notation::money_text(Decimal::from_kopecks(*kopecks));
}

// Accepts both separators, so "in\2024/may.pdf" gives "may.pdf"; a path without one is returned
// whole. The result views the caller's string and must not outlive it.
std::string_view file_name(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A plain range test, because std::isdigit is undefined for negative char values, which the bytes
// of a non-Latin UTF-8 name can be.
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<AccountCoverageRow> coverage_row(const store::Statement& row) {
    // The types match the columns of kCoverageSql by position, and the names below follow the same
    // order. Many neighbours are strings, so swapping two columns in the query still compiles and
    // puts values in the wrong fields.
    KRV_TRY(auto columns, (store::read_columns<std::string, std::string, std::string, std::string, std::string,
                                               std::string, std::string, bool, std::optional<std::string>>(row)));
    auto& [folder, name, bank, kind, currency, data_from, data_to, archived, bank_name] = columns;
    return AccountCoverageRow{std::move(folder),    std::move(name),    std::move(bank),
                              std::move(kind),      std::move(currency), std::move(data_from),
                              std::move(data_to),   archived,           std::move(bank_name)};
}

Result<records::StatementRow> statement_row(const store::Statement& row) {
    // Bound by position to kStatementsSql. The optional types mark the columns that may be null:
    // created, file, opening, closing and the bank's name.
    KRV_TRY(auto columns,
            (store::read_columns<std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                                 std::optional<std::int64_t>, std::optional<std::int64_t>, std::string, std::int64_t,
                                 std::string, std::string, std::optional<std::string>>(row)));
    auto& [from, to, created, file, opening, closing, imported, id, level, bank, bank_name] = columns;
    records::StatementRow out;
    out.from = std::move(from);
    out.to = std::move(to);
    out.created = std::move(created);
    // Must come before `file` is moved away: file_name returns a view into that string. Without a
    // stored path the name keeps its default.
    if (file) out.name = shorten_numbers(file_name(*file));
    out.file = std::move(file);
    out.imported = std::move(imported);
    out.opening = money(opening);
    out.closing = money(closing);
    out.id = id;
    out.level = std::move(level);
    out.bank_name = statement::bank_display_name(bank, bank_name);
    return out;
}

std::string shorten_numbers(std::string_view text) {
    std::string out;
    // Enough for any input: a shortened run of at least nine bytes becomes seven in UTF-8, three
    // for the ellipsis and four digits.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!ascii_digit(text[i])) {
            out += text[i++];
            continue;
        }
        // Finds the end of the whole run before anything is written, so the length test sees all
        // its digits and not a part of them.
        std::size_t end = i;
        while (end < text.size() && ascii_digit(text[end])) ++end;
        const std::string_view run = text.substr(i, end - i);
        // "acc_123456789.pdf" has a run of nine and becomes "acc_…6789.pdf"; "20240131" has eight
        // digits and passes unchanged. Runs parted by another character are measured separately,
        // so "2024-01-31" stays too.
        if (run.size() >= 9) {
            out += "\u2026";
            out += run.substr(run.size() - 4);
        } else {
            out += run;
        }
        i = end;
    }
    return out;
}

namespace {

// The balances of one account on any day: from the book's sums by day when it can
// stand for the stored rows, which answer what the reads answer without summing every
// operation of the account again; else read.
struct AccountBalances {
    store::Connection& db;
    // A view, not a copy: the string it points to must stay unmoved until the last call of at().
    std::string_view folder;
    // Its presence selects the source in at(): set, the day is looked up in the sums; empty, each
    // call queries the database.
    std::optional<ledger::balance::History> history;

    // A day without a balance is a successful, empty result, distinct from an error; list_accounts
    // relies on this to try an earlier day.
    Result<ledger::balance::Balance> at(Day day) const {
        if (history) return ledger::balance::history_at(*history, day);
        return ledger::balance::balance_at(db, folder, day);
    }
};

Result<AccountBalances> account_balances(store::Connection& db, const ledger::Book* book, std::string_view folder) {
    AccountBalances balances{db, folder, std::nullopt};
    // A missing book and a book whose sums cannot be used both leave the history empty, so at()
    // falls back to reading. A failed load is returned as an error and does not fall back.
    if (book && ledger::balance::book_sums(*book)) {
        KRV_TRY(ledger::balance::History history, ledger::balance::load_history(db, *book, folder));
        balances.history = std::move(history);
    }
    return balances;
}

// What the list reads of the statements and balances beside the operations: read once
// per book when given, else on each call.
struct KeptAccounts {
    std::vector<AccountCoverageRow> coverage;
    std::set<std::string, std::less<>> with_snapshots;
};
struct KeptStatementRows {
    records::SharedList<records::StatementRow> rows;
};

// Runs both queries or returns the first error. The snapshot folders go into a set, so the list
// can test each account without a query of its own.
Result<KeptAccounts> read_accounts(store::Connection& db) {
    KRV_TRY(std::vector<AccountCoverageRow> coverage, store::query_all(db, kCoverageSql, coverage_row));
    KRV_TRY(auto snapshot_rows, store::query_rows<std::string>(db, "SELECT DISTINCT account FROM snapshot"));
    std::set<std::string, std::less<>> with_snapshots;
    for (auto& [folder] : snapshot_rows) with_snapshots.insert(std::move(folder));
    return KeptAccounts{std::move(coverage), std::move(with_snapshots)};
}

// The result is const because a kept one serves later calls too: whoever wants to move strings out
// of it must copy first. Without a book the fresh read gets a shared pointer of its own, so
// callers treat both alike.
Result<std::shared_ptr<const KeptAccounts>> accounts_read(store::Connection& db, const ledger::Book* book) {
    if (book) return book->memo.read_once<KeptAccounts>("", [&] { return read_accounts(db); });
    KRV_TRY(KeptAccounts read, read_accounts(db));
    return std::make_shared<const KeptAccounts>(std::move(read));
}

// The kept rows are shared, not copied: the 1M world keeps thousands of them.
Result<records::SharedList<records::StatementRow>> account_statements(store::Connection& db, const ledger::Book* book,
                                                                     std::string_view folder) {
    if (!book) {
        KRV_TRY(std::vector<records::StatementRow> rows, store::query_all(db, kStatementsSql, statement_row, folder));
        return records::SharedList<records::StatementRow>(std::move(rows));
    }
    KRV_TRY(const auto kept, book->memo.read_once<KeptStatementRows>(folder, [&]() -> Result<KeptStatementRows> {
        KRV_TRY(std::vector<records::StatementRow> rows, store::query_all(db, kStatementsSql, statement_row, folder));
        return KeptStatementRows{records::SharedList<records::StatementRow>(std::move(rows))};
    }));
    return kept->rows;
}

// An account with no balance whose newest statement printed a closing nothing checked yet
// (an OFX month with no month before it) shows that closing, marked, not as no balance.
void set_printed_closing(records::AccountRow& row, const records::SharedList<records::StatementRow>& statements) {
    const records::StatementRow* newest = nullptr;
    for (const records::StatementRow& s : statements) {
        // Days are compared as texts, which works for the year-first form. The strict comparison
        // keeps the first of equal ends: of two statements ending 2024-03-31, the one starting
        // earlier wins, or the one with the lower id when both start together.
        if (!newest || s.to > newest->to) newest = &s;
    }
    // Only the newest statement is considered. If it has no closing or its level is another one,
    // the row stays without a printed closing, even when an older statement would qualify.
    if (!newest || !newest->closing || newest->level != statement::level_name(statement::Level::none)) return;
    row.printed_closing = newest->closing;
    row.printed_on = newest->to;
}

Result<Listed> list_accounts(store::Connection& db, const ledger::Book* book, Day day,
                             const overview::DayRates& rates) {
    KRV_TRY(const std::shared_ptr<const KeptAccounts> read, accounts_read(db, book));
    // A copy, since the loop moves the strings out and the original may be kept by the book for
    // later calls.
    std::vector<AccountCoverageRow> coverage = read->coverage;
    const std::set<std::string, std::less<>>& with_snapshots = read->with_snapshots;

    Listed listed;
    listed.rows.reserve(coverage.size());
    listed.money.reserve(coverage.size());
    for (AccountCoverageRow& account : coverage) {
        // The last covered day must parse: it drives the fallback below and the staleness, and one
        // that does not read ends the whole list with an error.
        KRV_TRY(const Day last_covered, notation::parse_day(account.data_to));
        KRV_TRY(const AccountBalances balances, account_balances(db, book, account.folder));
        KRV_TRY(ledger::balance::Balance balance, balances.at(day));
        Day balance_day = day;
        // With day 2024-05-20 and statements up to 2024-04-30, an empty balance on 20 May leads to
        // a second lookup on 30 April, and that day becomes the balance's date. When the
        // statements reach `day` or beyond there is no second try, as it would ask about the same
        // day or a later one.
        if (!balance && last_covered < day) {
            KRV_TRY(balance, balances.at(last_covered));
            balance_day = last_covered;
        }
        if (balance) {
            // Valued on balance_day, not `day`, so that cash and securities in the sum belong to
            // the same date. An account without a cash balance gets no securities value either.
            KRV_TRY(auto securities, store::invest_history::securities_value(db, account.folder, balance_day));
            if (securities) {
                KRV_TRY(balance, balance->add(*securities));
            }
        }
        KRV_TRY(records::SharedList<records::StatementRow> statements, account_statements(db, book, account.folder));

        records::AccountRow row;
        // The folder moves out only now: the balances view it, and the securities and statement
        // lookups above read it.
        row.id = std::move(account.folder);
        row.name = std::move(account.name);
        // Reads account.bank, so it has to run before that string is moved into the row.
        row.bank_name = statement::bank_display_name(account.bank, account.bank_name);
        row.bank = std::move(account.bank);
        row.archived = account.archived;
        row.kind = std::move(account.kind);
        row.currency = std::move(account.currency);
        row.data_from = std::move(account.data_from);
        row.data_to = std::move(account.data_to);
        RowMoney money;
        if (balance) {
            // Kept as shown, two places: the overview sums what is shown.
            money.balance = balance->round_dp(2);
            // Converted from the exact balance, not from the rounded one: 0.004 at a rate of 100
            // is 0.40 roubles, while the rounded 0.00 would give nothing. It may come back empty,
            // and the row then shows its balance without a rouble value.
            money.balance_rub = overview::rub_value(rates, row.currency, *balance);
            row.balance = notation::money_text(*money.balance);
            if (money.balance_rub) row.balance_rub = notation::money_text(*money.balance_rub);
            // The day the balance is true for, which is earlier than the asked day after the
            // fallback.
            row.as_of = notation::day_text(balance_day);
        }
        // Statements up to 2024-04-30 are stale from 15 May (15 days) but not on 14 May (14 days).
        // Coverage past `day` gives a negative distance and is not stale.
        row.stale = day::days_between(last_covered, day) >= kStaleDays;
        row.has_snapshot = with_snapshots.contains(row.id);
        // Read before the overview keeps only its period's statements.
        row.unchecked = std::ranges::any_of(statements, [](const records::StatementRow& s) {
            return s.level == statement::level_name(statement::Level::none);
        });
        // Has to precede the move of `statements` into the row, which it reads.
        if (!balance) set_printed_closing(row, statements);
        row.statements = std::move(statements);
        // Both vectors grow once per account, in the same step, which keeps money[i] paired with
        // rows[i].
        listed.rows.push_back(std::move(row));
        listed.money.push_back(std::move(money));
    }
    return listed;
}

}  // namespace

Result<Listed> list_with_money(store::Connection& db, Day day, const overview::DayRates& rates) {
    return list_accounts(db, nullptr, day, rates);
}

Result<Listed> list_with_money(store::Connection& db, const ledger::Book& book, Day day,
                               const overview::DayRates& rates) {
    return list_accounts(db, &book, day, rates);
}

namespace {

// A stored day as it reads; none when it does not.
std::optional<Day> compared_day(std::string_view text) {
    const auto read = notation::parse_day(text);
    if (!read) return std::nullopt;
    return *read;
}

// Checks the shape alone, not whether the day exists in the calendar; that is enough for a
// comparison as text.
bool iso_text(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && !ascii_digit(text[i])) return false;
    return true;
}

// Whether the stored first day `from` and last day `to` reach into [start, end], given
// also as texts: the plain "YYYY-MM-DD" form orders as the days do, any other is read. A
// day that does not read counts as reaching.
bool reaches(const records::StatementRow& row, Day start, Day end, std::string_view start_text,
             std::string_view end_text) {
    // Two ranges overlap when each starts no later than the other ends, both ends included:
    // 2024-01-20 to 2024-02-10 reaches into February, since its first day is before the 29th and
    // its last is after the 1st. Comparing texts spares parsing two days per row.
    if (iso_text(row.from) && iso_text(row.to)) return row.from <= end_text && row.to >= start_text;
    const std::optional<Day> from = compared_day(row.from);
    const std::optional<Day> to = compared_day(row.to);
    // Each end is judged alone: with an unreadable first day, a readable last day before `start`
    // still leaves the row out.
    return (!from || *from <= end) && (!to || *to >= start);
}

}  // namespace

records::SharedList<records::StatementRow> reaching(const records::SharedList<records::StatementRow>& rows, Day start,
                                                    Day end) {
    // Made once for the whole list, since every row is compared with the same two days.
    const std::string start_text = notation::day_text(start);
    const std::string end_text = notation::day_text(end);
    // Copied only once a row is left out: a range that holds them all shares the list.
    std::optional<std::vector<records::StatementRow>> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool in = reaches(rows[i], start, end, start_text, end_text);
        // At the first row left out, all rows before it were in, so they are copied in one go.
        // With only row 1 of three out, this copies row 0 and the next round appends row 2. If row
        // 0 is out, the vector exists but is empty, which still marks the list as narrowed.
        if (!in && !kept) kept.emplace(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(i));
        if (in && kept) kept->push_back(rows[i]);
    }
    if (!kept) return rows;
    return records::SharedList<records::StatementRow>(std::move(*kept));
}

Result<std::vector<records::AccountStatements>> statements(store::Connection& db, const ledger::Book& book,
                                                           const std::optional<std::string>& only, Day start, Day end) {
    KRV_TRY(const std::shared_ptr<const KeptAccounts> read, accounts_read(db, &book));
    std::vector<records::AccountStatements> out;
    for (const AccountCoverageRow& account : read->coverage) {
        // A folder that matches no account gives an empty result, not an error.
        if (only && account.folder != *only) continue;
        KRV_TRY(records::SharedList<records::StatementRow> rows, account_statements(db, &book, account.folder));
        // An account whose statements all miss the range still gets its entry, with an empty list.
        out.push_back({account.folder, reaching(rows, start, end)});
    }
    return out;
}

Result<std::vector<records::AccountRow>> list(store::Connection& db, Day day, const overview::DayRates& rates) {
    KRV_TRY(Listed listed, list_with_money(db, day, rates));
    // The move is explicit because a member of a local is not moved by a plain return; the amounts
    // in `listed.money` are dropped.
    return std::move(listed.rows);
}

}  // namespace korvelin::view::accounts
