#pragma once
// Two reads about one account: its end-of-day balances over a range, for the balance
// chart, and the check that runs before it is archived.
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "records/history.hpp"
#include "records/written.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::accounts {

// One row per day from `from` to `to`, ascending; empty when `from` is after `to`.
// A day strictly between two disagreeing hand-entered balances that no statement
// covers is `unknown`.
Result<std::vector<records::BalanceDay>> history(store::Connection& db, std::string_view folder, Day from, Day to);
// The same, written, worked out from the book's sums and kept in `book`'s memo by account
// and range to be handed out again until the book goes (the most recent ones, up to a
// bound of their size). `db` must read the database the book was built from or a later
// state of it: a book older than the database is never used again.
Result<records::Written<std::vector<records::BalanceDay>>> kept_history(store::Connection& db,
                                                                        const ledger::Book& book,
                                                                        std::string_view folder, Day from, Day to);
// The same, written, when no book stands for the database.
Result<records::Written<std::vector<records::BalanceDay>>> written_history(store::Connection& db,
                                                                           std::string_view folder, Day from, Day to);

// Fails with the refusal when the account, as the overview shows it today, still
// holds money or has no known balance; an account without statements may go.
Status check_archivable(store::Connection& db, const ledger::Book& book, std::string_view folder, Day today);

}  // namespace korvelin::view::accounts
