#pragma once
// The `joined` step of the reconciliation ladder: a file that prints a closing and nothing
// else to check its rows against (OFX's LEDGERBAL, a profile's closing alone) is checked
// against its base, the printed closing of a stored statement of the same contract whose
// last day is whole and is the day before this file's first. Never a balance the user
// typed, never a statement stored unchecked without a printed closing.
#include "bankfiles/file_statements.hpp"
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// Joins each statement of the file that prints a closing alone to its base: `joined`, its
// opening the base's closing, when they meet; refused «не сходится» with both figures when
// they do not, or stored at `none` with the difference noted when the choices accept it;
// no base: `none` with the printed closing kept (so that the next file can join it).
Status join_closings(bankfiles::FileStatements& file, store::Connection& db, const bankfiles::ImportChoices& choices);

}  // namespace korvelin::import
