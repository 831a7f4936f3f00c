// The three layouts read back through the file: the text layer's lines, the archive
// layout's two column bands, and parse_pdf's one walk for all three extractions.
#include <gtest/gtest.h>

#include <functional>

#include "import/reconcile.hpp"
#include "parsers/domrf.hpp"
#include "parsers/domrf_archive.hpp"
#include "parsers/format.hpp"
#include "parsers/freedom.hpp"
#include "pdf/native/extract.hpp"
#include "support/domrf_archive_statement.hpp"
#include "support/domrf_statement.hpp"
#include "support/freedom_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::parsers {
namespace {

using pdf::TextLine;
using testing::Layout;

// One statement layout with what is needed to print it to a PDF and to check the parsed result.
struct Fixture {
    const char* name;
    // A plain function pointer, so the layout is built afresh by each test that calls it and no
    // change leaks from one test to another.
    Layout (*layout)();
    double size;
    std::size_t operations;
};

// The operation counts are written out by hand and must follow the layouts: adding a row to a
// fixture means raising its number here.
const Fixture kFixtures[] = {
    {.name = "dom-rf", .layout = testing::domrf_statement, .size = testing::kDomrfFontSize, .operations = 6},
    {.name = "dom-rf archive", .layout = testing::domrf_archive_statement, .size = testing::kArchiveFontSize,
     .operations = 7},
    {.name = "freedom", .layout = testing::freedom_statement, .size = testing::kFreedomFontSize, .operations = 8},
};

// The layout as dir/выписка.pdf, replacing an earlier one.
std::filesystem::path write_pdf(const testing::TempDir& dir, const Layout& layout, double size) {
    const auto path = dir / "выписка.pdf";
    const Status written = testing::write_statement_pdf(testing::layout_pdf(layout, size), path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a path. After a failed write the caller still gets the path and fails
    // on reading it.
    EXPECT_TRUE(written) << written.error();
    return path;
}

void expect_same_lines(const std::vector<TextLine>& read, const std::vector<TextLine>& expected, const char* what) {
    // The sizes must agree before the loop, which indexes both vectors by the expected size. The
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(read.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read[i].text, expected[i].text) << what << " " << i;
        EXPECT_EQ(read[i].page, expected[i].page) << what << " " << expected[i].text;
        // Coordinates go through the file's text and back, so they are compared within 0.05 and
        // not for equality. Text and page must match exactly.
        EXPECT_NEAR(read[i].x, expected[i].x, 0.05) << what << " " << expected[i].text;
        EXPECT_NEAR(read[i].y, expected[i].y, 0.05) << what << " " << expected[i].text;
    }
}

TEST(BanksPdf, TextLayerGivesTheLaidOutLines) {
    const testing::TempDir dir;
    for (const Fixture& fixture : kFixtures) {
        const Layout layout = fixture.layout();
        const auto path = write_pdf(dir, layout, fixture.size);
        // No band is passed here, so the lines cover the whole page width, unlike the two column
        // reads in the next test.
        auto lines = pdf::native::extract_lines(path.string());
        ASSERT_TRUE(lines) << lines.error();
        expect_same_lines(*lines, testing::layout_lines(layout), fixture.name);
    }
}

// The bands the archive parser tests measure are those the text layer assembles.
TEST(BanksPdf, ArchiveBandsAreTheMeasuredOnes) {
    const testing::TempDir dir;
    const Layout layout = testing::domrf_archive_statement();
    const auto path = write_pdf(dir, layout, testing::kArchiveFontSize);
    const testing::ArchiveLines expected = testing::archive_lines(layout);
    // The same file is read once for each band. The bands are the parser's own constants, so
    // changing them without changing the test support's measuring shows up here.
    auto debit = pdf::native::extract_lines(path.string(), domrf_archive::kDebitBand);
    auto credit = pdf::native::extract_lines(path.string(), domrf_archive::kCreditBand);
    ASSERT_TRUE(debit && credit);
    expect_same_lines(*debit, expected.debit, "debit");
    expect_same_lines(*credit, expected.credit, "credit");
}

TEST(BanksPdf, EachLayoutParsesFromItsFileAndReconciles) {
    const testing::TempDir dir;
    for (const Fixture& fixture : kFixtures) {
        const Layout layout = fixture.layout();
        const auto path = write_pdf(dir, layout, fixture.size);
        // The reader is passed in as an argument. Format recognition is part of this call, so a
        // layout that is not recognised fails here too.
        auto st = parse_pdf(path, pdf::native::read_in_process);
        ASSERT_TRUE(st) << fixture.name << ": " << st.error();
        EXPECT_EQ(st->operations.size(), fixture.operations) << fixture.name;
        EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{}) << fixture.name;
    }
}

TEST(DomrfArchivePdf, ColumnOfTheAmountFromTheGlyphMiddles) {
    const testing::TempDir dir;
    struct Case {
        const char* name;
        // std::function and not a function pointer lets a case hold any callable that edits the
        // layout in place.
        std::function<void(Layout&)> apply;
        const char* error;         // nullptr: parses
        const char* first_amount;  // then the first operation's amount
    };
    // The sign comes from the column alone: the same 1,500.00 is negative in the debit band and
    // positive once moved to x 381. A glyph counts by its middle, about 1.7 right of the cell's
    // start for the first one, hence 298.7 for a cell at 297 and 339.7 for one at 338. An amount
    // seen in both bands, or in neither, is an error and not a guess.
    const Case cases[] = {
        {.name = "debit band", .apply = [](Layout&) {}, .error = nullptr, .first_amount = "-1500.00"},
        {.name = "credit band", .apply = [](Layout& l) { testing::move_archive_amount(l, "05/03/2024", 381); },
         .error = nullptr, .first_amount = "1500.00"},
        // From 297 the first glyph's middle (298.7) lies outside, the others inside.
        {.name = "partly in the debit band",
         .apply = [](Layout& l) { testing::move_archive_amount(l, "05/03/2024", 297); }, .error = nullptr,
         .first_amount = "-1500.00"},
        {.name = "digit in both bands",
         .apply = [](Layout& l) { l.push_back({0, 385, testing::cell(l, "05/03/2024").top, "7"}); },
         .error = "не видно колонки суммы операции от 2024-03-05 (стр. 1)", .first_amount = nullptr},
        // Middles from 339.7 on: past the debit band, short of the credit band.
        {.name = "between the bands", .apply = [](Layout& l) { testing::move_archive_amount(l, "05/03/2024", 338); },
         .error = "не видно колонки суммы операции от 2024-03-05 (стр. 1)", .first_amount = nullptr},
        {.name = "text left of 395 under a row",
         .apply = [](Layout& l) { l.push_back({1, 200, testing::cell(l, "КД №77 от 01.02.2023").top, "лишнее"}); },
         .error = "лишний текст в таблице (стр. 2, y 771)", .first_amount = nullptr},
        {.name = "balance without its mark",
         .apply = [](Layout& l) { testing::replace_cell(l, "12,500.00 П", "12,500.00"); },
         .error = "остаток без суммы и признака А/П", .first_amount = nullptr},
    };
    for (const Case& c : cases) {
        // The changes accumulate in the layout, so each case starts from a new one.
        Layout l = testing::domrf_archive_statement();
        c.apply(l);
        const auto path = write_pdf(dir, l, testing::kArchiveFontSize);
        auto st = parse_pdf(path, pdf::native::read_in_process);
        // A case with an error text must fail with exactly that text. The other cases leave
        // first_amount set, which the comparison below relies on.
        if (c.error) {
            ASSERT_FALSE(st) << c.name;
            EXPECT_EQ(st.error(), c.error) << c.name;
        } else {
            ASSERT_TRUE(st) << c.name << ": " << st.error();
            // Index 0 is the operation of 05/03/2024, the row whose amount the cases above move.
            EXPECT_EQ(st->operations[0].amount.to_string(), c.first_amount) << c.name;
        }
    }
}

// Without "Лицевой счёт " among its first lines a DOM.RF file goes to the table's row.
TEST(DomrfArchivePdf, WithoutThePersonalAccountLineTheCurrentLayoutReadsIt) {
    const testing::TempDir dir;
    Layout l = testing::domrf_archive_statement();
    // The colon directly after "счёт" removes the blank that the archive layout looks for, while
    // the account number stays in the line.
    testing::replace_cell(l, "Лицевой счёт 40817810500000012345 Тестов Тест Тестович",
                          "Лицевой счёт: 40817810500000012345");
    const auto path = write_pdf(dir, l, testing::kArchiveFontSize);
    auto st = parse_pdf(path, pdf::native::read_in_process);
    // The failure is the expected outcome: the message shows which parser got the file, since the
    // archive layout reads the unchanged fixture without an error.
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "в выписке нет: период");  // the current layout's first check
}

}  // namespace
}  // namespace korvelin::parsers
