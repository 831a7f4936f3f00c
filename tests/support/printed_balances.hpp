#pragma once
// Statements that print their balances, as most banks' do: each contract's first opens
// at a given amount, and every statement's closing is its opening moved by its own rows,
// the next one opening at it (deposit sweeps left out, as the balances leave them).
#include <cstdint>

#include "store/sqlite.hpp"

namespace korvelin::testing {

// Sets the opening and closing of every stored statement so; throws on failure.
void print_statement_balances(store::Connection& db, std::int64_t first_opening_kopecks);

}  // namespace korvelin::testing
