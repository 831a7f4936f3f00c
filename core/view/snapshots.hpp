#pragma once
// The rows of the `snapshots` command.
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/snapshot_row.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::snapshots {

// The account's hand-entered balances beside the statements, the newest day first.
Result<std::vector<records::SnapshotRow>> list(store::Connection& db, std::string_view account);
// The same with the statements' balances from the book's sums and the hand-entered ones
// read once per book.
Result<std::vector<records::SnapshotRow>> list(store::Connection& db, const ledger::Book& book,
                                               std::string_view account);

}  // namespace korvelin::view::snapshots
