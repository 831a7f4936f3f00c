#pragma once
// The content interpreter: text state, matrices and form XObjects, turning every shown
// string into glyph runs for line assembly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/assemble.hpp"
#include "pdf/native/budget.hpp"
#include "pdf/native/content_parse.hpp"
#include "pdf/native/font.hpp"

namespace korvelin::pdf::native {

// [a b c d e f]: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// m × n: m applied first, n after it.
Matrix concat(const Matrix& m, const Matrix& n);

// Exactly six numbers give that matrix; any other count the identity.
Matrix operand_matrix(const std::vector<double>& numbers);
// The same over an operation's operands, of which only the numbers count.
Matrix operand_matrix(const std::vector<Operand>& operands);

// What q saves and Q restores.
struct GraphicsState {
    Matrix ctm;
    std::shared_ptr<const font::Font> font;
    double font_size = 0;
    double char_spacing = 0;
    double word_spacing = 0;
    double horizontal_scaling = 1.0;
    double leading = 0;
    double rise = 0;
};

// Fonts by (object number, generation) of their dictionary.
using FontCache = std::unordered_map<std::uint64_t, std::shared_ptr<const font::Font>>;

// Fonts kept from page to page of one document. Only as much font as one page may build
// is kept, so that a document of many large fonts holds no more of them at a time than
// one page does; a font past that is built again on each page, as every font once was.
struct KeptFonts {
    FontCache fonts;
    std::size_t work = 0;  // build work of the fonts kept
};

// Shared by a page's content and every form it draws; made anew for each page. A font
// kept from an earlier page is not built again, but is charged to each page as if it
// were, so that the work bounds refuse the same documents whether it was kept or not.
struct PageContext {
    // A page read alone: the fonts it builds are kept for nothing else.
    explicit PageContext(Budget& budget) : budget(budget), kept(own_kept) {}
    PageContext(Budget& budget, KeptFonts& kept) : budget(budget), kept(kept) {}
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    std::vector<assemble::RunItem> runs;
    // The fonts this page has used, each charged to it once.
    FontCache fonts;
    // Decoded form data by (object number, generation): a form drawn again is not decoded again.
    std::unordered_map<std::uint64_t, std::shared_ptr<const std::string>> forms;
    Budget& budget;
    KeptFonts own_kept;  // the document's fonts when the page is read alone
    KeptFonts& kept;
};

// Interprets one content (a page's or a form's) and appends its runs. A content that
// is no valid content gives no runs. Throws BudgetExceeded past a bound.
void run_content(PageContext& context, std::string_view content, std::optional<QPDFObjectHandle> resources,
                 const Matrix& ctm, int depth);

// Shows one string operand: appends its glyph runs and advances `tm`.
void show_text(PageContext& context, const GraphicsState& state, Matrix& tm, std::string_view bytes);

}  // namespace korvelin::pdf::native
