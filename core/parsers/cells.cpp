#include "parsers/cells.hpp"

#include <algorithm>
#include <compare>

namespace korvelin::parsers {

void sort_by_x(std::vector<pdf::TextLine>& cells) {
    std::ranges::stable_sort(cells, [](const pdf::TextLine& a, const pdf::TextLine& b) {
        return std::strong_order(a.x, b.x) < 0;
    });
}

std::string join_texts(std::span<const pdf::TextLine> cells) {
    std::string out;
    for (const pdf::TextLine& cell : cells) {
        if (&cell != cells.data()) out += ' ';
        out += cell.text;
    }
    return out;
}

std::string join_texts(std::span<const std::string> texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (&text != texts.data()) out += ' ';
        out += text;
    }
    return out;
}

}  // namespace korvelin::parsers
