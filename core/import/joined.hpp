#pragma once
// Where a bank file's statement lands on the reconciliation ladder once its own file was
// checked (bankfiles::climb): what the account holds decides the rest. A file that prints
// a closing and nothing else to check its rows against (OFX's LEDGERBAL, a profile's
// closing alone) is checked against its base, the printed closing of a stored statement of
// the same contract whose last day is whole and is the day before this file's first.
// Never a balance the user typed, never a statement stored unchecked without a printed
// closing. Balances the user typed meet the base's closing as their opening.
#include <cstdint>
#include <string>
#include <vector>

#include "bankfiles/file_statements.hpp"
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// The one place a statement's level is settled, for an import, an adoption and
// `statement_check` alike: `st` as its file's checks left it (level, opening and closing,
// note, printed closing). Typed balances whose opening misses the base's closing are
// refused «не сходится». A closing printed alone is joined to its base: `joined`, its
// opening the base's closing, when they meet; refused «не сходится» with both figures when
// they do not, or stored at `none` with the difference noted when the choices accept it;
// no base: `none` with the printed closing kept as its closing (so that the next file can
// join it). A note is never dropped.
Status settle_level(statement::Statement& st, store::Connection& db, const bankfiles::ImportChoices& choices);

// settle_level for each statement of a file.
Status join_closings(bankfiles::FileStatements& file, store::Connection& db, const bankfiles::ImportChoices& choices);

// After an import of `contract`: each stored statement of it left at `none` with the
// closing its file printed (and no note) whose base has now arrived is joined to it, in
// day order, so that a chain of months brought in out of order closes as each gap fills.
// A statement its base does not meet stays as it was. Inside the import's transaction.
// How many were raised.
Result<std::uint64_t> join_waiting(store::Connection& db, const std::string& contract);

// The stored statements of `contract` at `joined` whose base no longer gives the closing
// their opening was joined to (the statement it was taken away), in day order.
Result<std::vector<std::int64_t>> joins_without_base(store::Connection& db, const std::string& contract);

}  // namespace korvelin::import
