#pragma once
// A statement described once as placed cells, rendered either as the text lines the
// PDF text layer gives (for parser tests) or as a PDF (for tests through the file).
#include <string>
#include <string_view>
#include <vector>

#include "pdf/text_line.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin::testing {

struct Cell {
    unsigned page = 0;
    double x = 0;
    double top = 0;  // top edge, y growing upwards: the line's y
    std::string text;
};

using Layout = std::vector<Cell>;

// The lines in the text layer's order: pages in order, rows from the top, cells of a
// row from the left.
std::vector<pdf::TextLine> layout_lines(const Layout& layout);

// The same cells on A4 pages in one font size.
StatementPdf layout_pdf(const Layout& layout, double size = 8);

// Edits for fixtures that break one thing; each asserts the cell exists.
void replace_cell(Layout& layout, std::string_view text, std::string replacement);
void remove_cell(Layout& layout, std::string_view text);
Cell& cell(Layout& layout, std::string_view text);

}  // namespace korvelin::testing
