#include "support/statement_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace korvelin::testing {

std::vector<pdf::TextLine> layout_lines(const Layout& layout) {
    Layout sorted = layout;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) {
        return std::tuple(a.page, -a.top, a.x) < std::tuple(b.page, -b.top, b.x);
    });
    std::vector<pdf::TextLine> lines;
    for (const Cell& c : sorted) lines.push_back(pdf::TextLine{c.text, c.page, c.top, c.x});
    return lines;
}

StatementPdf layout_pdf(const Layout& layout, double size) {
    StatementPdf doc;
    for (const Cell& c : layout) {
        if (doc.pages.size() <= c.page) doc.pages.resize(c.page + 1);
        doc.pages[c.page].texts.push_back(text_at(c.x, c.top, c.text, size));
    }
    return doc;
}

Cell& cell(Layout& layout, std::string_view text) {
    auto it = std::find_if(layout.begin(), layout.end(), [&](const Cell& c) { return c.text == text; });
    if (it == layout.end()) {
        ADD_FAILURE() << "no cell " << text;
        throw std::runtime_error("no such cell in the fixture");
    }
    return *it;
}

void replace_cell(Layout& layout, std::string_view text, std::string replacement) {
    cell(layout, text).text = std::move(replacement);
}

void remove_cell(Layout& layout, std::string_view text) {
    const Cell& found = cell(layout, text);
    layout.erase(layout.begin() + (&found - layout.data()));
}

}  // namespace korvelin::testing
