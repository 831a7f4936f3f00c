#pragma once
// Aliases and category rules saved more than once, as a re-sent edit once saved them:
// the same alias of one party or contract, the same rule of one category.
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store {

// Keeps one of each, in one transaction under the write lock: of an alias the first
// saved, of a rule the last (the rule tried first, so what each operation is given stays
// as it was). Nothing changes where nothing was saved twice.
Status drop_repeated_patterns(Connection& db);

}  // namespace korvelin::store
