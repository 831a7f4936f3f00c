#pragma once
// What the central-bank tables share in the database.
#include <string_view>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::cbr {

// Whether the table exists yet: an older database may not have been migrated that far.
Result<bool> table_exists(store::Connection& db, std::string_view table);

}  // namespace korvelin::cbr
