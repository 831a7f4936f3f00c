#pragma once
// `statement_check`: a statement stored «не сверено» checked with balances the user typed.
#include <cstdint>

#include "bankfiles/ladder.hpp"
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// Runs exactly the checks an import of the statement's file with these balances runs (its
// rows' sums, the closing its file printed, the closing of a stored statement whose whole
// last day is the day before), refusing with the same words, and raises it to the level
// they reach; its note stays. Inside the caller's transaction. Refused «выписки нет», or
// «выписка уже сверена» for a statement above `none`.
Status check_stored_statement(store::Connection& db, std::int64_t id, const bankfiles::TypedBalances& balances);

}  // namespace korvelin::import
