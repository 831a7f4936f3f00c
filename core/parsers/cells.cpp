/*
 * Sorts the cells of a table row and joins their texts; joining takes cells in the order given, so
 * a caller wanting reading order sorts first.
 */
#include "parsers/cells.hpp"

#include <algorithm>
#include <compare>

#include "parsers/common.hpp"

namespace korvelin::parsers {

void sort_by_x(std::vector<pdf::TextLine>& cells) {
    std::ranges::stable_sort(cells, [](const pdf::TextLine& a, const pdf::TextLine& b) {
        return std::strong_order(a.x, b.x) < 0;
    });
}

std::string join_cells(std::span<const pdf::TextLine> cells) {
    std::vector<std::string> texts;
    texts.reserve(cells.size());
    for (const pdf::TextLine& cell : cells) texts.push_back(cell.text);
    return common::join_pieces(texts);
}

}  // namespace korvelin::parsers
