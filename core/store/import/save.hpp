#pragma once
// The one writer of statements and operations. Overlapping statements are merged day
// by day (a row's day is its book date). On a day of the new statement's period the
// rows made from the latest first day among the statements holding that day are
// compared as a multiset of fingerprints, and that part of the day is inserted,
// replaced or left alone as a whole. Rows made earlier, and rows booked outside the
// new period, are never deleted: a new one is added when the day lacks it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"
#include "store/import/coverage.hpp"
#include "store/sqlite.hpp"

namespace korvelin::registry {
struct Registry;
struct RegistryContract;
}  // namespace korvelin::registry

namespace korvelin::store::import {

enum class SaveState {
    stored,
    known_file,  // the same source (digest) is stored already: nothing written
    conflict,    // a day both sides hold in full differs: nothing written
};

struct SaveOutcome {
    SaveState state = SaveState::stored;
    std::vector<Day> conflicts;  // ascending; conflict only
    std::uint64_t added = 0;     // rows inserted, replacements included
    std::uint64_t replaced = 0;  // stored rows deleted with their replaced day
    std::optional<Day> snapshot;  // day of the balance taken from the statement
};

// Decides and writes under the write lock: inside the caller's transaction when one is
// open (begun IMMEDIATE, committed by the caller), else in one of its own begun
// IMMEDIATE, committed on `stored` and rolled back on every other outcome and on
// failure. `file_path` is relative to the data folder; none for a statement without a
// file. `imported_at` is the local time stamped on the statement's row.
Result<SaveOutcome> save_statement(Connection& db, const statement::Statement& statement, const registry::Registry& registry,
                                   std::string_view file_sha256, const std::optional<std::string>& file_path,
                                   std::chrono::local_seconds imported_at);

Status delete_operation(Connection& db, std::int64_t id);

// The day `d` of the statement `statement_id`, stored already, merged again into what
// the contract holds by the same rule, as if only the statements whose spans `earlier`
// gives had been stored before it: for a day rebuilt without a statement taken away.
// A day both sides hold in full and that differs stays as stored. The rows written.
Result<std::uint64_t> merge_day(Connection& db, const statement::Statement& statement, std::int64_t statement_id,
                                std::string_view folder, Day d, std::span<const StoredSpan> earlier);

// `account.kind` for the account a contract belongs to: the class name of its
// number, "счёт" when the number has none.
std::string account_label(const registry::RegistryContract& account);

}  // namespace korvelin::store::import
