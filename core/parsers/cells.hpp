#pragma once
// Cells of one table row put back into reading order.
#include <span>
#include <string>
#include <vector>

#include "pdf/text_line.hpp"

namespace korvelin::parsers {

// Left to right; equal x keeps list order. The order is total on doubles, so a NaN
// from a broken file cannot upset the sort.
void sort_by_x(std::vector<pdf::TextLine>& cells);

// The cells' texts joined as `common::join_pieces` joins pieces.
std::string join_cells(std::span<const pdf::TextLine> cells);

}  // namespace korvelin::parsers
