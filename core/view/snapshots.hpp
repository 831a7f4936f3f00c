#pragma once
// The rows of the `snapshots` command.
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/snapshot_row.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::view::snapshots {

// The account's hand-entered balances beside the statements, the newest day first.
Result<std::vector<records::SnapshotRow>> list(store::Connection& db, std::string_view account);

}  // namespace korvelin::view::snapshots
