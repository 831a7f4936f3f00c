#pragma once
// Balances at the end of a day ("snapshots"): entered by hand, or taken from the
// balance a statement states. At most one per account and day.
#include <optional>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::records {

// The note that marks a balance taken from a statement; any other note, the empty
// one included, marks a hand-entered balance.
inline constexpr std::string_view kStatementBalanceNote = "остаток из выписки";

// Stores the balance of `account` at the end of `day`, replacing the one of that day
// (note included). An account not in the registry ("нет такого счёта: …"), an amount beyond the kopeck range, and a note of more than 2,000
// characters that the day's balance does not hold already ("заметка длиннее 2000
// знаков"), are refused before any write.
Status set_snapshot(Connection& db, std::string_view account, Day day, const Decimal& amount, std::string_view note);
// Fails with "нет такого счёта: {account}" for an account not in the registry, and with
// "нет остатка {account} на {day}" when it has no balance that day.
Status delete_snapshot(Connection& db, std::string_view account, Day day);

// Turns the balance a statement states for `balance_day` into a snapshot. The day is
// the balance day when the statement was made on or before it, otherwise the day
// before (the bank stated the balance at the start of the day). Nothing is written
// (none returned) when the account also has statements of another contract, or
// when a hand-entered balance holds that day; an earlier statement balance of that
// day is replaced. Runs inside the caller's transaction, or under a write lock of
// its own when there is none.
Result<std::optional<Day>> snapshot_from_statement(Connection& db, std::string_view account, std::string_view contract,
                                                   Day balance_day, std::optional<Day> created,
                                                   const Decimal& balance);

}  // namespace korvelin::store::records
