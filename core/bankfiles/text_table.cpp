/*
 * Finds cells through running ends: a row's end bounds its cells, a cell's end its text, and each
 * begins where the one before it ended.
 */
#include "bankfiles/text_table.hpp"

namespace korvelin::bankfiles {

std::size_t TextTable::width(std::size_t row) const {
    const std::size_t first = row == 0 ? 0 : row_ends[row - 1];
    return row_ends[row] - first;
}

std::string_view TextTable::cell(std::size_t row, std::size_t column) const {
    if (row >= row_ends.size() || column >= width(row)) return {};
    const std::size_t index = (row == 0 ? 0 : row_ends[row - 1]) + column;
    const std::size_t begin = index == 0 ? 0 : cell_ends[index - 1];
    // The view points into `text`, so a later add_cell may invalidate it.
    return std::string_view(text).substr(begin, cell_ends[index] - begin);
}

void TextTable::add_cell(std::string_view cell) {
    text.append(cell);
    cell_ends.push_back(static_cast<std::uint32_t>(text.size()));
}

}  // namespace korvelin::bankfiles
