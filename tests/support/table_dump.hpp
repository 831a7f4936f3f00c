#pragma once
// Every row of some tables, each as its quoted values, for checks that an edit and
// its inverse leave a database as it was.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite.hpp"

namespace korvelin::testing {

// "<table>:<v1>|<v2>|…" per row, sorted within each table. Throws on failure.
std::vector<std::string> dump_tables(store::Connection& db, std::initializer_list<std::string_view> tables);

}  // namespace korvelin::testing
