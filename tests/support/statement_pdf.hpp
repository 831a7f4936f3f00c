#pragma once
// Statement-like PDFs for tests: text placed by its left x and top edge on A4 pages,
// written through qpdf in the shapes bank statements come in (composite or simple
// fonts, compressed or plain streams, text inside a form, a y-down page system, word
// gaps made by TJ adjustments). The same description always gives the same bytes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace korvelin::testing {

inline constexpr double kPdfPageWidth = 595;
inline constexpr double kPdfPageHeight = 842;

// Font metrics every builder font carries in its descriptor (thousandths of the size).
inline constexpr double kPdfFontAscent = 905;
inline constexpr double kPdfFontDescent = -212;

enum class PdfFontKind {
    // Type0, Identity-H two-byte codes, ToUnicode map and W widths.
    type0,
    // Simple TrueType font with one-byte codes named by an Encoding Differences
    // array (afii and uniXXXX glyph names) and no ToUnicode; at most 223 distinct
    // characters besides the space, all in the Basic Multilingual Plane.
    truetype,
};

struct PlacedText {
    double x = 0;    // left edge of the first glyph
    double top = 0;  // top edge: the baseline sits ascent · size below it
    std::string text;  // UTF-8
    double size = 9;
    // When set, spaces are not shown as glyphs: each one becomes a TJ adjustment of
    // this many thousandths of the size (negative moves right, as in TJ, e.g. -300).
    std::optional<double> space_gap;
};

// Shorthand for the lists tests write: text_at(56, 800, "Итого", 8).
inline PlacedText text_at(double x, double top, std::string text, double size = 9,
                          std::optional<double> space_gap = std::nullopt) {
    return PlacedText{x, top, std::move(text), size, space_gap};
}

struct PdfPage {
    std::vector<PlacedText> texts;
};

struct StatementPdf {
    std::vector<PdfPage> pages;
    PdfFontKind font = PdfFontKind::type0;
    bool compress = true;  // Flate-compress every stream
    bool in_form = false;  // each page draws its text through one form XObject
    bool flipped = false;  // text drawn under `1 0 0 -1 0 842 cm` (y grows downwards)
};

// The PDF's bytes; fails with a Russian message on a description it cannot build
// (a bad number, invalid UTF-8, a character the simple font cannot hold).
Result<std::string> statement_pdf_bytes(const StatementPdf& doc);

// The glyphs the PDF shows: one for every character, and for every space unless spaces
// are gaps.
std::size_t shown_glyphs(const StatementPdf& doc);

// The PDF written to `path` (replacing a file there).
Status write_statement_pdf(const StatementPdf& doc, const std::filesystem::path& path);

// The description read from its JSON form:
//   {"font": "type0" | "truetype", "compress": true, "in_form": false,
//    "flipped": false,
//    "pages": [{"texts": [{"x": 56, "top": 800, "text": "…", "size": 9,
//                          "space_gap": -300}]}]}
// Every key but "pages", "x", "top" and "text" may be left out (defaults above);
// an unknown key is an error, so that a misspelt option is not silently dropped.
Result<StatementPdf> statement_pdf_from_json(std::string_view json_text);

}  // namespace korvelin::testing
