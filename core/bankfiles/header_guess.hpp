#pragma once
// Whether a table reads as a statement: one of its first rows names a day and an amount,
// as a statement's header does. A workbook's summary sheet names neither.
#include <cstddef>

#include "bankfiles/table.hpp"

namespace korvelin::bankfiles {

// The rows a header is looked for in, as the mapping screen shows them.
inline constexpr std::size_t kHeaderSearchRows = 50;

bool has_statement_header(const Table& table);

}  // namespace korvelin::bankfiles
