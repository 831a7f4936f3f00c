#pragma once
// The balance of one account at the end of a day, in the account's own currency,
// read from the database: from the hand-entered balances when the account has any,
// else from its statements' opening and closing balances moved by the operations.
// Unknown is not a failure: a Result holding no value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "ledger/snapshots.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::ledger {
struct Book;
}

namespace korvelin::ledger::balance {

// A balance, unknown (no value), or through the Result an error.
using Balance = std::optional<Decimal>;

// One statement of a contract.
struct StatementSpan {
    std::optional<std::int64_t> opening;  // kopecks
    Day period_from;
    Day covered_to;
    std::optional<std::int64_t> closing;  // kopecks
};

Result<Balance> balance_at(store::Connection& db, std::string_view account, Day day);
// From the statements alone, the hand-entered balances left aside.
Result<Balance> statement_balance(store::Connection& db, std::string_view account, Day day);

// Operations of the contract booked after `after` up to and including `through`.
Result<Decimal> contract_sum(store::Connection& db, std::string_view contract, Day after, Day through);
// Operations of the account made (by `date`) after `after` up to and including `through`.
Result<Decimal> account_sum(store::Connection& db, std::string_view account, Day after, Day through);
// Turns a balance counted by booking day into one counted by operation day.
Result<Decimal> book_date_correction(store::Connection& db, std::string_view account, Day day);

// The statements that have an opening and begin no later than the day after `day`,
// in the order given.
std::vector<const StatementSpan*> opening_candidates(const std::vector<StatementSpan>& spans, Day day);

// The spans of one contract ordered by period_from; a stored day that does not parse
// fails with "не дата …".
Result<std::vector<StatementSpan>> contract_spans(store::Connection& db, std::string_view contract);

// The balance history of one account read once, for callers that ask for many days:
// `history_at` answers exactly what `balance_at` answers for the same rows, without
// a query per day.
// The table is shared: a history taken from the book's sums holds the book's own, and
// a copy costs no walk over the account's days.
struct DayTable {
    std::vector<std::string> days;    // ascending "YYYY-MM-DD" texts, as stored
    std::vector<__int128> prefix;     // prefix[i]: sum of the first i amounts, kopecks
};
// The sums of no operation: one prefix of zero.
std::shared_ptr<const DayTable> no_days();
struct DaySums {
    std::shared_ptr<const DayTable> table = no_days();
};

// One contract's spans as read, with what a balance on any day asks of them found once:
// that day's balance then looks at two of them instead of every one.
struct ContractSpans {
    Result<std::vector<StatementSpan>> spans = std::vector<StatementSpan>{};  // a bad day fails when reached
    std::size_t reach = 0;  // the span that ends last, the later one of equals
    // The spans with an opening by first day, each day with the latest position in
    // `spans` of those beginning no later.
    std::vector<std::pair<Day, std::size_t>> openings;
};
ContractSpans index_spans(Result<std::vector<StatementSpan>> spans);
// The last of `opening_candidates` for the day, found in the index; null when none.
const StatementSpan* opening_base(const ContractSpans& indexed, Day day);

struct ContractHistory {
    std::string contract;
    std::shared_ptr<const ContractSpans> spans;  // null stands for no statement
    DaySums booked;                              // by book_date
};

struct History {
    std::string account;
    std::vector<Snapshot> snapshots;
    std::vector<ContractHistory> contracts;  // in the order of the contracts query
    DaySums made;                             // the account's operations by date
    DaySums booked;                           // the account's operations by book_date
};

Result<History> load_history(store::Connection& db, std::string_view account);
// The same for the days [from, to] alone: `history_at` answers for each of them what it
// answers on the whole history, from the rows those days reach.
Result<History> load_history(store::Connection& db, std::string_view account, Day from, Day to);
// The same from the account's balances as `snapshots::load` gives them for [from, to].
Result<History> load_history(store::Connection& db, std::string_view account, std::vector<Snapshot> snapshots,
                             Day from, Day to);
// The account's operations by their own day, read once; `sum_between` then answers
// what `account_sum` answers for any two days.
Result<DaySums> made_sums(store::Connection& db, std::string_view account);
// The same for the days after `after` through `through`: `sum_between` answers within them.
Result<DaySums> made_sums(store::Connection& db, std::string_view account, Day after, Day through);
Result<Decimal> sum_between(const DaySums& sums, Day after, Day through);
Result<Balance> history_at(const History& history, Day day);

// What the reads above take from the operation table, summed from a book instead:
// per account by date and by book date, per contract by book date, sweeps left out.
struct BookSums {
    std::map<std::string, DaySums, std::less<>> made;
    std::map<std::string, DaySums, std::less<>> booked;
    std::map<std::string, DaySums, std::less<>> contract_booked;
};
// Built once and kept with the book; null when the book cannot stand for the stored
// rows (a day stored in another form, or built by hand), where the reads serve.
std::shared_ptr<const BookSums> book_sums(const Book& book);
// The same answers as the reads of the database, the operations taken from the book
// when it can stand for them.
Result<History> load_history(store::Connection& db, const Book& book, std::string_view account);
Result<DaySums> made_sums(store::Connection& db, const Book& book, std::string_view account);
// The same read of the statements alone, the hand-entered balances left aside:
// `statement_history_at` answers what `statement_balance` answers.
Result<History> load_statement_history(store::Connection& db, std::string_view account);
Result<History> load_statement_history(store::Connection& db, const Book& book, std::string_view account);
Result<Balance> statement_history_at(const History& history, Day day);

}  // namespace korvelin::ledger::balance
