#pragma once
// Writing the built-in category set into a database. Both run inside the caller's
// transaction (the schema step that needs them) and commit nothing themselves.
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::category {

// The 30 initial categories at positions 0..29 with their rules; parties that
// carried the old incoming kind "salary" move to the salary category.
Status seed(Connection& db);
// The 16 supplementary entries: a rule for a category of that name, the category
// created first where the entry says so, the entry skipped otherwise.
Status seed_supplement(Connection& db);

}  // namespace korvelin::store::category
