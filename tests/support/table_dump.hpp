#pragma once
// Every row of some tables as text, for checks that an undo put the database back
// exactly: same ids, same values, same NULLs.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite.hpp"

namespace korvelin::testing {

// "table:value|value|..." per row, each value quoted as SQL writes it, sorted per table.
// Throws on failure.
std::vector<std::string> table_dump(store::Connection& db, std::initializer_list<std::string_view> tables);

}  // namespace korvelin::testing
