// The statement fixtures' fonts read back through our own font loader: every character
// a fixture shows must decode to itself with its width.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <string>

#include "base/unicode.hpp"
#include "pdf/native/font.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_pdf_font.hpp"

namespace korvelin::pdf::native::font {
namespace {

using namespace korvelin::testing;

TEST(PdfFontFixtures, EveryShownCharacterDecodesToItself) {
    // The two kinds differ in code length, which changes both the bytes built below and how the
    // loader splits them.
    for (PdfFontKind kind : {PdfFontKind::type0, PdfFontKind::truetype}) {
        SCOPED_TRACE(kind == PdfFontKind::type0 ? "type0" : "truetype");
        StatementPdf doc;
        doc.font = kind;
        doc.pages.push_back(PdfPage{{text_at(56, 800, "Итого за период: 1 234,56 ₽ № «ёЁ» — (x) @ 100%")}});
        // Codes are assigned from the text of doc, so the page must be added first, and a
        // character missing from it is not tested.
        auto codes = pdf_font::assign_codes(doc);
        ASSERT_TRUE(codes.ok()) << codes.error();
        QPDF pdf;
        pdf.emptyPDF();
        const Font font = load_font(pdf_font::make_font(pdf, *codes));
        EXPECT_EQ(font.ascent, kPdfFontAscent);
        EXPECT_EQ(font.descent, kPdfFontDescent);
        for (const auto& [code, character] : codes->by_code) {
            std::string bytes;
            // A type0 code is two bytes, high byte first, so 0x0141 becomes 01 41; a truetype code
            // is the low byte alone.
            if (kind == PdfFontKind::type0) bytes.push_back(static_cast<char>(code >> 8));
            bytes.push_back(static_cast<char>(code & 0xFF));
            const auto glyphs = decode_glyphs(font, bytes);
            // One code must give exactly one glyph. Bytes split at the wrong length would fail
            // here, before glyphs[0] is read.
            ASSERT_EQ(glyphs.size(), 1u);
            std::string expected;
            unicode::append_utf8(expected, character);
            EXPECT_EQ(glyphs[0].text, expected) << "code " << code;
            EXPECT_EQ(glyphs[0].width, pdf_font::glyph_width(character)) << "code " << code;
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::native::font
