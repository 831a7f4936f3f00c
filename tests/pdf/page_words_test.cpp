// A page's words where they stand on the page as shown, the lines they make, and the
// bound of words a page may hold: what a PDF profile's columns are marked on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "pdf/words.hpp"
#include "support/crafted_pdf.hpp"
#include "support/must.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin::pdf {
namespace {

// Text whose top edge lies `y` points below the page's top.
testing::PlacedText text_at(double x, double y, std::string text, double size = 9,
                            std::optional<double> space_gap = std::nullopt) {
    return testing::text_at(x, testing::kPdfPageHeight - y, std::move(text), size, space_gap);
}

// Glyph boxes of the builder's font are its ascent over its descent.
constexpr double kHeight9 = (testing::kPdfFontAscent - testing::kPdfFontDescent) / 1000 * 9;

PageWords words_of(const testing::StatementPdf& doc) {
    const std::string bytes = testing::must(testing::statement_pdf_bytes(doc));
    return testing::must(native::read_words_in_process(PdfFile{"слова.pdf", bytes}));
}

std::vector<std::string> texts(const PageWords& words) {
    std::vector<std::string> out;
    for (const Word& w : words.words) out.push_back(w.text);
    return out;
}

std::vector<std::string> line_texts(const PageWords& words) {
    std::vector<std::string> out;
    for (const WordLine& line : word_lines(words.words)) out.push_back(line_text(line, words.words));
    return out;
}

TEST(PageWords, WordsStandWhereTheyAreDrawnFromThePageTop) {
    testing::StatementPdf doc;
    doc.pages.push_back({{text_at(35, 100, "Дата операции"), text_at(400, 100, "−1 234,56 ₽")}});
    doc.pages.push_back({{text_at(56, 300, "Итого")}});
    for (const bool flipped : {false, true}) {
        doc.flipped = flipped;
        SCOPED_TRACE(flipped ? "y down" : "y up");
        const PageWords words = words_of(doc);
        ASSERT_EQ(words.pages.size(), 2u);
        EXPECT_EQ(words.pages[1].page, 1u);
        EXPECT_DOUBLE_EQ(words.pages[0].width, testing::kPdfPageWidth);
        EXPECT_DOUBLE_EQ(words.pages[0].height, testing::kPdfPageHeight);
        EXPECT_EQ(texts(words), (std::vector<std::string>{"Дата", "операции", "−1", "234,56", "₽", "Итого"}));
        const Word& first = words.words.front();
        EXPECT_EQ(first.page, 0u);
        EXPECT_NEAR(first.x0, 35, 1e-3);
        EXPECT_NEAR(first.y, 100, 1e-3);
        EXPECT_NEAR(first.height, kHeight9, 1e-3);
        EXPECT_GT(first.x1, first.x0);
        EXPECT_LT(first.x1, words.words[1].x0);
        EXPECT_NEAR(words.words.back().y, 300, 1e-3);
        EXPECT_EQ(words.words.back().page, 1u);
    }
}

TEST(PageWords, GlyphsJoinUnlessABlankOrAGapWiderThanASixthOfTheirHeightParts) {
    // "ab" drawn as two texts: the second starts `gap` heights after the first ends.
    const double a_width = 0.556 * 9;  // the builder's width of "a" is 556 thousandths
    struct Case {
        double gap;
        std::vector<std::string> words;
    };
    for (const Case& c : {Case{0.0, {"ab"}}, Case{0.1, {"ab"}}, Case{0.2, {"a", "b"}}, Case{3.0, {"a", "b"}}}) {
        SCOPED_TRACE(c.gap);
        testing::StatementPdf doc;
        doc.pages.push_back({{text_at(100, 100, "a"), text_at(100 + a_width + c.gap * kHeight9, 100, "b")}});
        EXPECT_EQ(texts(words_of(doc)), c.words);
    }
    // A blank glyph parts words; so does a gap the text's own adjustment makes, when wide.
    testing::StatementPdf spaced;
    spaced.pages.push_back({{text_at(100, 100, "1 000,00"), text_at(300, 100, "к оплате", 9, -300),
                             text_at(100, 200, "12 345", 9, -100)}});
    EXPECT_EQ(texts(words_of(spaced)), (std::vector<std::string>{"1", "000,00", "к", "оплате", "12345"}));
}

TEST(PageWords, LinesAreWordsOverlappingByMoreThanHalfTheLowerHeightLeftToRight) {
    testing::StatementPdf doc;
    doc.pages.push_back({{
        // Drawn right to left, far apart, a smaller word a little lower: one line.
        text_at(500, 100, "справа"),
        text_at(40, 100, "слева"),
        text_at(300, 101.5, "ниже", 6),
        // 0.4 of a height below: the same line; 0.6 below the first: a line of its own.
        text_at(40, 200, "первая"),
        text_at(200, 200 + 0.4 * kHeight9, "та же"),
        text_at(40, 300, "одна"),
        text_at(200, 300 + 0.6 * kHeight9, "другая"),
    }});
    EXPECT_EQ(line_texts(words_of(doc)),
              (std::vector<std::string>{"слева ниже справа", "первая та же", "одна", "другая"}));
}

TEST(PageWords, TheCropBoxAndTheRotationPlaceWordsAsThePageIsShown) {
    // "ab" at x 100 to 110, its box from 698 to 708 up a page of 600 by 800 points.
    struct Case {
        std::string entries;
        double width, height, x0, x1, y, word_height;
    };
    const std::vector<Case> cases = {
        {"", 600, 800, 100, 110, 92, 10},
        {"/CropBox [50 50 550 750]", 500, 700, 50, 60, 42, 10},
        {"/CropBox [-100 0 2000 900]", 600, 800, 100, 110, 92, 10},  // only within the media box
        {"/Rotate 90", 800, 600, 698, 708, 100, 10},
        {"/Rotate 180", 600, 800, 490, 500, 698, 10},
        {"/Rotate 270", 800, 600, 92, 102, 490, 10},
        {"/Rotate -90", 800, 600, 92, 102, 490, 10},
        {"/Rotate 45", 600, 800, 100, 110, 92, 10},  // no quarter turn: as drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string bytes = testing::placed_word_pdf(c.entries);
        const PageWords words = testing::must(native::read_words_in_process(PdfFile{"повёрнутая.pdf", bytes}));
        ASSERT_EQ(words.pages.size(), 1u);
        EXPECT_DOUBLE_EQ(words.pages[0].width, c.width);
        EXPECT_DOUBLE_EQ(words.pages[0].height, c.height);
        ASSERT_EQ(words.words.size(), 1u);
        const Word& w = words.words[0];
        EXPECT_EQ(w.text, "ab");
        EXPECT_NEAR(w.x0, c.x0, 1e-3);
        EXPECT_NEAR(w.x1, c.x1, 1e-3);
        EXPECT_NEAR(w.y, c.y, 1e-3);
        EXPECT_NEAR(w.height, c.word_height, 1e-3);
    }
}

TEST(PageWords, OneReadingGivesTheBandLinesAndTheWords) {
    testing::StatementPdf doc;
    doc.pages.push_back({{text_at(35, 100, "01.03.2025"), text_at(120, 100, "Покупка"), text_at(500, 100, "-10,00")}});
    const std::string bytes = testing::must(testing::statement_pdf_bytes(doc));
    const Bands bands = {std::nullopt, assemble::Band{0, 100}};
    const native::PdfText text = testing::must(native::extract_text_from_bytes(bytes, "один.pdf", bands, true));
    const BandLines alone = testing::must(native::extract_lines_from_bytes(bytes, "один.pdf", bands));
    ASSERT_EQ(text.lines.size(), alone.size());
    for (std::size_t b = 0; b < alone.size(); ++b) {
        ASSERT_EQ(text.lines[b].size(), alone[b].size());
        for (std::size_t l = 0; l < alone[b].size(); ++l) {
            EXPECT_EQ(text.lines[b][l].text, alone[b][l].text);
            EXPECT_EQ(text.lines[b][l].y, alone[b][l].y);
            EXPECT_EQ(text.lines[b][l].x, alone[b][l].x);
        }
    }
    ASSERT_TRUE(text.words);
    EXPECT_EQ(texts(*text.words), (std::vector<std::string>{"01.03.2025", "Покупка", "-10,00"}));
    EXPECT_FALSE(testing::must(native::extract_text_from_bytes(bytes, "один.pdf", bands, false)).words);
}

TEST(PageWords, APageOfMoreWordsThanTheBoundIsRefusedNamingTheFile) {
    const Result<PageWords> bounded =
        native::read_words_in_process(PdfFile{"слов много.pdf", testing::many_words_pdf(kMaxPageWords)});
    ASSERT_TRUE(bounded) << bounded.error();
    EXPECT_EQ(bounded->words.size(), kMaxPageWords);

    for (const std::size_t words : {kMaxPageWords + 1, std::size_t{1'000'000}}) {
        SCOPED_TRACE(words);
        const Result<PageWords> read =
            native::read_words_in_process(PdfFile{"слов много.pdf", testing::many_words_pdf(words)});
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find("слов много.pdf"), std::string::npos) << read.error();
    }
    const Result<PageWords> over =
        native::read_words_in_process(PdfFile{"слов много.pdf", testing::many_words_pdf(kMaxPageWords + 1)});
    EXPECT_EQ(over.error(), "PDF не открывается: слов много.pdf: страница 1: слишком много слов (больше 20000)");
}

}  // namespace
}  // namespace korvelin::pdf
