#pragma once
// A stored statement of a bank file read back as the statement record its file made:
// its account's rows over its days, its level, note and the closing its file printed.
// What checks a statement again once it is stored (typed balances, a base that came
// later) starts from it.
#include <cstdint>

#include "base/result.hpp"
#include "statement/statement.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// The statement `id` as stored: the contract's rows booked over its days (whichever
// statement brought them), oldest first; a closing stored at `none` is the one its file
// printed. Refused «выписки нет».
Result<statement::Statement> stored_statement(store::Connection& db, std::int64_t id);

// Writes the level, opening, closing and note `st` reached to the statement `id`.
Status store_level(store::Connection& db, std::int64_t id, const statement::Statement& st);

}  // namespace korvelin::import
