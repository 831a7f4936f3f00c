#pragma once
// The account list behind the overview: every account with at least one statement,
// the span its statements cover, its balance on a day with the rouble value, whether
// its statements have gone stale, and its statements.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/overview.hpp"
#include "view/overview_blocks.hpp"

namespace korvelin::store {
class Connection;
class Statement;
}  // namespace korvelin::store

namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::accounts {

// One account that has statements, with the days they cover as stored.
struct AccountCoverageRow {
    std::string folder;
    std::string name;
    std::string bank;
    std::string kind;
    std::string currency;
    std::string data_from;
    std::string data_to;
    bool archived = false;
    std::optional<std::string> bank_name;  // a file bank's name as data
};

// Statements that end this many days or more before the asked day are stale.
inline constexpr long long kStaleDays = 15;

// Rows of the accounts-with-statements query and of the statements-of-an-account query.
Result<AccountCoverageRow> coverage_row(const store::Statement& row);
Result<records::StatementRow> statement_row(const store::Statement& row);

// Every run of nine or more ASCII digits becomes "…" and its last four digits, so an
// account number in a file name stays recognisable but short; a date stays as it is.
std::string shorten_numbers(std::string_view text);

// The values behind a row's `balance` and `balance_rub`, as shown (two places), for
// callers that sum them.
struct RowMoney {
    std::optional<Decimal> balance;
    std::optional<Decimal> balance_rub;
};

struct Listed {
    std::vector<records::AccountRow> rows;
    std::vector<RowMoney> money;  // money[i] belongs to rows[i]
};

// The accounts with statements, by position and folder, with their balances at the end
// of `day` (or of their last covered day, when the statements end before `day` and
// say nothing about it) valued by `rates`.
Result<Listed> list_with_money(store::Connection& db, Day day, const overview::DayRates& rates);
// The same, the balances summed from the book when it stands for the stored rows.
Result<Listed> list_with_money(store::Connection& db, const ledger::Book& book, Day day,
                               const overview::DayRates& rates);
Result<std::vector<records::AccountRow>> list(store::Connection& db, Day day, const overview::DayRates& rates);

// The rows of `rows` (an account's statements) that reach into [start, end]: `rows`
// itself, shared, when every one does. A row whose days do not read is kept.
records::SharedList<records::StatementRow> reaching(const records::SharedList<records::StatementRow>& rows, Day start,
                                                    Day end);
// The statements of the accounts the list holds, in its order (only the account `only`
// when given), each account's those that reach into [start, end].
Result<std::vector<records::AccountStatements>> statements(store::Connection& db, const ledger::Book& book,
                                                           const std::optional<std::string>& only, Day start, Day end);

}  // namespace korvelin::view::accounts
