#pragma once
// A file's table of text cells, kept compact: one buffer of all the cells' text and the end
// of each cell and of each row, so that a million rows of many empty cells take a few bytes
// a cell instead of a string each. Rows may differ in width; a cell past a row's end is empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::bankfiles {

struct TextTable {
    std::string text;
    // The end of each cell in `text`.
    std::vector<std::uint32_t> cell_ends;
    // The end of each row in `cell_ends`.
    std::vector<std::uint32_t> row_ends;

    std::size_t rows() const { return row_ends.size(); }
    std::size_t width(std::size_t row) const;
    std::string_view cell(std::size_t row, std::size_t column) const;
    // What the table takes in an answer: its text and four bytes a cell and a row.
    std::size_t answer_bytes() const { return text.size() + 4 * (cell_ends.size() + row_ends.size()); }

    // Building: a row is begun, its cells added in order, and ended.
    void add_cell(std::string_view cell);
    void end_row() { row_ends.push_back(static_cast<std::uint32_t>(cell_ends.size())); }
};

}  // namespace korvelin::bankfiles
