#pragma once
// The stored operations read into the book's records, for the book's build only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "ledger/book.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::registry {
struct Registry;
}

namespace korvelin::ledger::classified {
class Ahead;
}

namespace korvelin::ledger::book {

// Every operation in book order (book date, then id), each with its party and cleaned
// text; `names` holds each account folder's name. `days_as_stored` tells whether every
// day read prints back as its stored text. `ahead`, when given, classifies the operations
// as they are read; it is dropped when the rows are read otherwise.
Result<std::vector<LedgerOp>> load_operations(store::Connection& db, const registry::Registry& registry,
                                              const std::map<std::string, std::string, std::less<>>& names,
                                              bool& days_as_stored, classified::Ahead* ahead = nullptr);
// Those of `accounts` made or booked within [from, to], in book order; every stored day
// must be a YYYY-MM-DD text (see `book::load_window`).
inline constexpr std::size_t kWithinMostAccounts = 10000;
Result<std::vector<LedgerOp>> load_operations_within(store::Connection& db, const registry::Registry& registry,
                                                     const std::map<std::string, std::string, std::less<>>& names,
                                                     const std::vector<std::string>& accounts, Day from, Day to);

}  // namespace korvelin::ledger::book
