/*
 * Takes the T-Bank statement through a real file: a layout is written as a PDF into a temporary
 * directory, its text is read back, and the lines go through format recognition and the parser.
 * The first test compares the lines read from the file with those the layout gives directly, which
 * is what lets the parser tests work without files. The others check parsing, an empty period, a
 * currency mismatch and a file without text.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;

// The statement written as a PDF by the fixture builder and read back through the file.
Result<statement::Statement> parse_file(const testing::StatementPdf& doc, const char* name) {
    // Must live until parse_pdf returns, since the file it reads is in this directory.
    testing::TempDir dir;
    const auto path = dir / name;
    const Status written = testing::write_statement_pdf(doc, path);
    // The prefix separates a failure to write the fixture from an error of the parser.
    if (!written) return fail("фикстура: " + written.error());
    return parse_pdf(path, pdf::native::read_in_process);
}

Result<statement::Statement> parse_as_pdf(const Layout& layout) { return parse_file(testing::layout_pdf(layout), "выписка.pdf"); }

// The lines the parser tests lay out are the lines the text layer reads from the file.
TEST(TBankPdf, TextLayerGivesTheLaidOutLines) {
    const Layout layout = testing::tbank_statement();
    testing::TempDir dir;
    ASSERT_TRUE(testing::write_statement_pdf(testing::layout_pdf(layout), dir / "t.pdf"));
    auto lines = pdf::native::extract_lines((dir / "t.pdf").string());
    ASSERT_TRUE(lines) << lines.error();
    const auto expected = testing::layout_lines(layout);
    // Lines are compared by index, so the reading order counts too, and unequal lengths must stop
    // the test before the loop.
    ASSERT_EQ(lines->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*lines)[i].text, expected[i].text) << i;
        EXPECT_EQ((*lines)[i].page, expected[i].page) << expected[i].text;
        EXPECT_NEAR((*lines)[i].x, expected[i].x, 0.05) << expected[i].text;
        EXPECT_NEAR((*lines)[i].y, expected[i].y, 0.05) << expected[i].text;
    }
}

TEST(TBankPdf, StatementFileParsesAndReconciles) {
    auto st = parse_as_pdf(testing::tbank_statement());
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->bank, "t-bank");
    EXPECT_EQ(st->contract, "40817810000000012345");
    EXPECT_EQ(st->account_title, "5012345678");
    EXPECT_EQ(st->created, day::from_ymd(2024, 3, 6));
    ASSERT_EQ(st->operations.size(), 5u);

    const auto& foreign = st->operations[1];
    EXPECT_EQ(foreign.amount.to_string(), "-1140.50");
    ASSERT_TRUE(foreign.op_amount);
    // The cell reads -12.00 $: the foreign amount is kept without its minus, and the currency
    // stays as the printed sign, not a code.
    EXPECT_EQ(foreign.op_amount->to_string(), "12.00");
    EXPECT_EQ(foreign.op_currency, "$");
    EXPECT_EQ(foreign.card, "1234");
    EXPECT_EQ(foreign.time, "14:05");
    EXPECT_EQ(foreign.description, "Кафе Paris Франция, Париж");
    EXPECT_EQ(st->operations[2].description, "Такси");  // the repeated header joins nothing
    EXPECT_EQ(st->operations[4].amount.to_string(), "500.00");

    EXPECT_EQ(st->footer_income->to_string(), "30500.00");
    EXPECT_EQ(st->footer_expense->to_string(), "1640.50");
    EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{});
}

TEST(TBankPdf, EmptyPeriodReconciles) {
    auto st = parse_as_pdf(testing::tbank_statement_without_operations());
    ASSERT_TRUE(st) << st.error();
    EXPECT_TRUE(st->operations.empty());
    EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{});
}

TEST(TBankPdf, DollarAccountCurrencyOnARoubleAccountIsRefused) {
    Layout l = testing::tbank_statement();
    // The cell is found by position: x 280 is the column in the account's currency, as opposed to
    // the one in the operation's currency.
    for (auto& c : l) {
        if (c.page == 1 && c.top == 770 && c.x == 280) c.text = "-200.00 $";
    }
    auto st = parse_as_pdf(l);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "строка 05.03.2024: сумма в $, а счёт в RUB");
}

TEST(RecognitionPdf, FileWithoutTextIsAnUnknownFormat) {
    testing::StatementPdf blank;
    // A page with no text gives no format anything to recognise. The error names the file alone,
    // without its directory.
    blank.pages.emplace_back();
    auto st = parse_file(blank, "выписка (2).pdf");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "неизвестный формат выписки: выписка (2).pdf");
}

}  // namespace
}  // namespace korvelin::parsers
