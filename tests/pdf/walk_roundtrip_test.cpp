// The statement builder read back through the text layer: every placed text comes back
// whole, at the left edge and top it was placed at, in every shape the builder writes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/unicode.hpp"
#include "pdf/native/extract.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using namespace korvelin::testing;

// The eight texts differ from one another, since the test finds a line by its text. Three share
// the top 700.25, so one row must come back as three separate lines.
std::vector<PlacedText> placed_texts() {
    return {
        text_at(56, 806, "Выписка по счёту 40817810000000000001", 11),
        text_at(420, 806, "Дата: 05.03.2024", 8),
        text_at(56, 760.5, "Клиент: Тестова Анна Сергеевна", 9, -300),
        text_at(56, 700.25, "03.02.2024", 8),
        text_at(126.4, 700.25, "−1\u00A0234,56 ₽", 8),
        text_at(300.25, 700.25, "Оплата услуг № 17 — «Связь»", 8, -300),
        text_at(56, 650.35, "Итого: 12 000,00 ₽", 12.5),
        text_at(330, 120, "(x) 100% ёЁ", 7),
    };
}

TEST(PdfWalkRoundTrip, EveryBuilderVariantGivesBackItsTexts) {
    for (PdfFontKind font : {PdfFontKind::type0, PdfFontKind::truetype}) {
        // The three bits of shape are the three switches: 5 is 101 in binary, so compress and
        // flipped are on and in_form is off. With two fonts this gives 16 documents.
        for (int shape = 0; shape < 8; ++shape) {
            StatementPdf doc;
            doc.font = font;
            doc.compress = (shape & 1) != 0;
            doc.in_form = (shape & 2) != 0;
            doc.flipped = (shape & 4) != 0;
            SCOPED_TRACE(::fmt::format("{} compress={} in_form={} flipped={}",
                                       font == PdfFontKind::type0 ? "type0" : "truetype", doc.compress, doc.in_form,
                                       doc.flipped));
            doc.pages.push_back(PdfPage{placed_texts()});
            // An empty page in the middle: the text after it must still be reported on page 2,
            // counting from 0.
            doc.pages.push_back(PdfPage{});
            doc.pages.push_back(PdfPage{{text_at(56, 800, "Третья страница")}});
            auto bytes = statement_pdf_bytes(doc);
            ASSERT_TRUE(bytes.ok()) << bytes.error();
            auto lists = extract_lines_from_bytes(*bytes, "statement.pdf", {std::nullopt});
            ASSERT_TRUE(lists.ok()) << lists.error();
            const std::vector<TextLine>& lines = lists->front();

            std::vector<PlacedText> expected = placed_texts();
            // The extra line is the one on the third page. Stopping here on a mismatch also means
            // lines.back() below is not called on an empty list.
            ASSERT_EQ(lines.size(), expected.size() + 1);
            for (const PlacedText& placed : expected) {
                // A no-break space is a word gap to the text layer.
                const std::string text = unicode::squeeze_spaces(placed.text);
                auto found = std::find_if(lines.begin(), lines.end(), [&](const TextLine& l) { return l.text == text; });
                ASSERT_NE(found, lines.end()) << text;
                EXPECT_EQ(found->page, 0u);
                // Coordinates come back rounded to one decimal, so 700.25 can return as 700.2; the
                // tolerance of 0.1 leaves room for that.
                EXPECT_NEAR(found->x, placed.x, 0.1) << text;
                EXPECT_NEAR(found->y, placed.top, 0.1) << text;
            }
            // Lines come in page order, so the text of the third page stands last.
            EXPECT_EQ(lines.back().text, "Третья страница");
            EXPECT_EQ(lines.back().page, 2u);
            EXPECT_NEAR(lines.back().y, 800, 0.1);
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
