#pragma once
// The one font of a builder document: codes handed out in order of first use (so a
// reader has to go through the font's own maps, never through Unicode values), the
// shown-string operands, and the font objects. Only the builder includes this.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/result.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin::testing::pdf_font {

struct FontCodes {
    PdfFontKind kind = PdfFontKind::type0;
    std::map<char32_t, std::uint32_t> code_of;
    std::vector<std::pair<std::uint32_t, char32_t>> by_code;  // ascending codes
};

// Codes for every character the document shows, in the order the pages show them.
Result<FontCodes> assign_codes(const StatementPdf& doc);

// The text-showing operation for one placed text: "… Tj", or "[…] TJ" when spaces
// are turned into gaps. Every character must have a code.
std::string show_operation(const FontCodes& codes, std::u32string_view text,
                           std::optional<double> space_gap);

// The font dictionary (indirect) with its descriptor and maps.
QPDFObjectHandle make_font(QPDF& pdf, const FontCodes& codes);

// Code points of strict UTF-8; none for invalid bytes, overlongs or surrogates.
std::optional<std::u32string> decode_utf8(std::string_view text);

// A number as content streams write it: at most four decimals, no trailing zeros.
std::string pdf_number(double v);

// Advance width in thousandths of the size: plain sans-serif proportions.
int glyph_width(char32_t c);

}  // namespace korvelin::testing::pdf_font
