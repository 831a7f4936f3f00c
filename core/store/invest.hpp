#pragma once
// The broker tables: accounts, instruments, operations, and each account's positions
// and portfolio value on the days of synchronisation. Writers need the writing
// connection (foreign keys on); every failure is "база: {}", and a batch writer
// leaves nothing of a failed call.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/moment.hpp"
#include "base/result.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::store::invest {

// Keeps the account's `folder`; an opened or closed day the broker no longer gives
// becomes NULL.
Status upsert_account(Connection& db, const InvestAccount& account);
// None without operations, and for a stored text that is no moment.
Result<std::optional<Moment>> last_operation_time(Connection& db, std::string_view account);
// Stores every operation, replacing one of the same id; returns how many ids were not
// stored before (one given twice counts once).
Result<std::uint64_t> save_operations(Connection& db, const std::vector<InvestOperation>& operations);
// The snapshot becomes the positions and the value of (its account, day); what the
// same day held before goes.
Status save_positions(Connection& db, const PortfolioSnapshot& snapshot, Day day, std::string_view synced);
Status save_instrument(Connection& db, const InvestInstrument& instrument);
Result<bool> has_instrument(Connection& db, std::string_view uid);
// Of one account, or of all when none is given, in time order.
Result<std::vector<InvestOperation>> load_operations(Connection& db, std::optional<std::string_view> account);
// Every account with its folder, operation count (all states) and latest value,
// without opened days first, then by opened day and name; `opened` and `closed` are
// left empty.
Result<std::vector<InvestAccount>> load_accounts(Connection& db);

}  // namespace korvelin::store::invest
