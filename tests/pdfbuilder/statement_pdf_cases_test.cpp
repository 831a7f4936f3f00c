/*
 * Builds small PDFs through the statement builder and checks exact details: repeatable bytes, text
 * placement, space gaps, the reach of each font kind and the wording of refusals. Content streams
 * are read back through qpdf, while extracted text comes from running pdftotext on a file in a
 * temporary directory. Operators and messages are spelled out, so a change in number format, code
 * assignment or wording fails here.
 */
#include "support/statement_pdf.hpp"

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <cmath>
#include <string>

#include "pdfbuilder/run_command.hpp"
#include "pdfbuilder/sample_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {
namespace {

std::string page_content(const std::string& bytes, std::size_t page_index) {
    QPDF pdf;
    // processMemoryFile reads the caller's buffer without copying it, so bytes must outlive pdf;
    // the returned string is a copy.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("statement.pdf", bytes.data(), bytes.size());
    QPDFObjectHandle page = pdf.getAllPages().at(page_index);
    auto data = page.getKey("/Contents").getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

std::string poppler_text(const TempDir& dir, const StatementPdf& doc) {
    const auto path = dir / "doc.pdf";
    auto written = write_statement_pdf(doc, path);
    // EXPECT, because GoogleTest's fatal assertions work only in functions returning void; after a
    // failure the text that came out is still returned.
    EXPECT_TRUE(written.ok()) << written.error();
    auto result = run_command("pdftotext -enc UTF-8 " + shell_quote(path.string()) + " -");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
}

StatementPdf one_text(PdfFontKind font, std::string text) {
    StatementPdf doc;
    doc.font = font;
    doc.compress = false;
    doc.pages.push_back(PdfPage{{text_at(56, 800, std::move(text))}});
    return doc;
}

TEST(StatementPdfBytes, SameLayoutGivesSameBytes) {
    for (auto font : {PdfFontKind::type0, PdfFontKind::truetype}) {
        auto doc = sample_statement();
        doc.font = font;
        doc.in_form = true;
        auto first = statement_pdf_bytes(doc);
        auto second = statement_pdf_bytes(doc);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(*first, *second);
        // Two builds within one second could carry the same timestamp and still be equal, so the
        // key is looked for by name.
        EXPECT_EQ(first->find("/CreationDate"), std::string::npos);

        doc.pages[0].texts[1].text += "2";
        auto changed = statement_pdf_bytes(doc);
        ASSERT_TRUE(changed.ok());
        EXPECT_NE(*changed, *first);
    }
}

TEST(StatementPdfBytes, BaselineSitsAscentTimesSizeBelowTheTop) {
    StatementPdf doc;
    doc.compress = false;
    doc.pages.push_back(PdfPage{{text_at(56.25, 800, "А", 10)}});
    auto bytes = statement_pdf_bytes(doc);
    ASSERT_TRUE(bytes.ok());
    // The ascent is 905 thousandths of the size, so the baseline is 800 - 0.905 × 10 = 790.95. The
    // first character the font meets gets code 1.
    EXPECT_NE(page_content(*bytes, 0).find("/F1 10 Tf\n1 0 0 1 56.25 790.95 Tm\n<0001> Tj"),
              std::string::npos)
        << page_content(*bytes, 0);

    doc.flipped = true;
    bytes = statement_pdf_bytes(doc);
    ASSERT_TRUE(bytes.ok());
    // On a page 842 high the mirrored baseline is 842 - 790.95 = 51.05, and the -1 sets the glyphs
    // upright again.
    EXPECT_NE(page_content(*bytes, 0).find("1 0 0 -1 56.25 51.05 Tm"), std::string::npos);
}

TEST(StatementPdfBytes, SpaceGapsReplaceSpaceGlyphsInTJ) {
    for (auto font : {PdfFontKind::type0, PdfFontKind::truetype}) {
        StatementPdf doc;
        doc.font = font;
        doc.compress = false;
        doc.pages.push_back(PdfPage{{text_at(56, 800, "Ав  Б", 9, -300)}});
        auto bytes = statement_pdf_bytes(doc);
        ASSERT_TRUE(bytes.ok());
        // Codes follow first appearance, from 1 in the composite font and from 33 (the sign !) in
        // the simple one. Each space gives its own number; TJ subtracts thousandths of the size,
        // so -300 at size 9 moves right by 2.7.
        const auto expected = font == PdfFontKind::type0 ? "[<00010002> -300 -300 <0003>] TJ"
                                                         : "[(!\") -300 -300 (#)] TJ";
        EXPECT_NE(page_content(*bytes, 0).find(expected), std::string::npos) << page_content(*bytes, 0);
    }
}

TEST(StatementPdfBytes, DocumentWithoutPagesOpensCleanly) {
    auto bytes = statement_pdf_bytes(StatementPdf{});
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("empty.pdf", bytes->data(), bytes->size());
    EXPECT_TRUE(pdf.getAllPages().empty());
    EXPECT_FALSE(pdf.anyWarnings());
}

TEST(StatementPdfFonts, SimpleFontHoldsTwoHundredTwentyThreeCharactersBesideTheSpace) {
    // The space keeps code 32, the rest take 33…255; lines of 30 stay on the page.
    StatementPdf doc;
    doc.font = PdfFontKind::truetype;
    doc.pages.emplace_back();
    int distinct = 0;
    // With seven marks skipped the last character is U+04E5, still within two-byte UTF-8; U+0400
    // becomes D0 80. Seven lines of 30 and one of 13 hold all 223.
    for (char32_t c = 0x0400; distinct < 223; ++c) {
        if (c >= 0x0483 && c <= 0x0489) continue;  // combining marks, merged by poppler
        if (distinct % 30 == 0) doc.pages[0].texts.push_back(text_at(56, 800 - 20 * (distinct / 30), ""));
        auto& text = doc.pages[0].texts.back().text;
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
        if (distinct % 30 == 0) text += " ";
        ++distinct;
    }
    TempDir dir;
    const auto extracted = poppler_text(dir, doc);
    for (const auto& placed : doc.pages[0].texts)
        EXPECT_NE(extracted.find(placed.text), std::string::npos) << placed.text << "\n" << extracted;

    // Z joins the eighth line, hence text 8 in the message.
    doc.pages[0].texts.back().text += "Z";  // the 224th
    auto refused = statement_pdf_bytes(doc);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "страница 1, текст 8: в простом шрифте кончились коды на символе U+005A");
}

TEST(StatementPdfFonts, CompositeFontCarriesCharactersBeyondTheBasicPlane) {
    TempDir dir;
    // The bold digits lie above U+FFFF, so a ToUnicode map must spell them as surrogate pairs for
    // pdftotext to return them.
    EXPECT_NE(poppler_text(dir, one_text(PdfFontKind::type0, "Итого 𝟏𝟐 ₽")).find("Итого 𝟏𝟐 ₽"),
              std::string::npos);
}

TEST(StatementPdfErrors, RefusesWhatItCannotBuild) {
    struct Case {
        const char* name;
        StatementPdf doc;
        const char* error;
    };
    // The good text in front makes the refused one number 2, so a message that names the wrong
    // text is caught.
    auto with = [](PlacedText placed, PdfFontKind font = PdfFontKind::type0) {
        StatementPdf doc;
        doc.font = font;
        doc.pages.push_back(PdfPage{{text_at(10, 10, "ok"), std::move(placed)}});
        return doc;
    };
    // The byte FF occurs in no UTF-8 text, and ED A0 80 would spell the surrogate U+D800, which
    // UTF-8 excludes.
    const Case cases[] = {
        {"invalid utf-8", with(text_at(56, 800, "Сумма \xff")), "страница 1, текст 2: текст не в UTF-8"},
        {"surrogate", with(text_at(56, 800, "\xed\xa0\x80")), "страница 1, текст 2: текст не в UTF-8"},
        {"zero size", with(text_at(56, 800, "Итого", 0)),
         "страница 1, текст 2: размер шрифта должен быть больше нуля"},
        {"nan x", with(text_at(std::nan(""), 800, "Итого")),
         "страница 1, текст 2: координаты должны быть конечными числами"},
        {"infinite gap", with(text_at(56, 800, "Итого", 9, INFINITY)),
         "страница 1, текст 2: промежуток вместо пробела должен быть конечным числом"},
        {"beyond the plane in a simple font", with(text_at(56, 800, "𝟏"), PdfFontKind::truetype),
         "страница 1, текст 2: символ U+1D7CF не помещается в простой шрифт"},
    };
    for (const auto& c : cases) {
        auto result = statement_pdf_bytes(c.doc);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    TempDir dir;
    auto written = write_statement_pdf(with(text_at(56, 800, "Итого")), dir / "missing" / "x.pdf");
    ASSERT_FALSE(written.ok());
    // rfind from position 0 matches a prefix; the reason after the path is left open.
    EXPECT_EQ(written.error().rfind("PDF не записан: " + (dir / "missing" / "x.pdf").string() + ": ", 0), 0u)
        << written.error();
}

}  // namespace
}  // namespace korvelin::testing
