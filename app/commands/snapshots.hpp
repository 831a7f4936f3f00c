#pragma once
// Hand-entered balances of an account at the end of a day. Each writing body empties
// the cached book after its write, and only then.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/snapshot_row.hpp"

namespace korvelin::commands {

// Reads the database alone: the cached book is neither needed nor touched.
Result<std::vector<records::SnapshotRow>> snapshots(const App& app, records::AccountArgs account);
// The day is read before the amount, so a wrong day is told first.
Status set_snapshot(const App& app, records::SetSnapshotArgs snapshot);
Status delete_snapshot(const App& app, records::DeleteSnapshotArgs snapshot);

}  // namespace korvelin::commands
