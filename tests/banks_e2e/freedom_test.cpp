/*
 * Parses a statement PDF, checks the card, the operation currency and the footer's own count, then
 * imports the same layout and counts the stored rows.
 */
#include <gtest/gtest.h>

#include "bank_import.hpp"
#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"
#include "support/db_builder.hpp"
#include "support/freedom_statement.hpp"

namespace korvelin {
namespace {

TEST(FreedomImport, ThreePagePdfImportsEveryOperation) {
    testing::BankImport f("freedom", "KZ12551B000012345678", "freedom/tenge");
    const testing::Layout layout = testing::freedom_statement();

    auto parsed = parsers::parse_pdf(f.inbox_pdf(layout, testing::kFreedomFontSize, "проверка.pdf"), pdf::native::read_in_process);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->bank, "freedom");
    ASSERT_EQ(parsed->operations.size(), 8u);
    // The first operation carries both a card number and a currency of its own, so two optional
    // fields are checked on one row.
    EXPECT_EQ(parsed->operations[0].card, "1234");
    EXPECT_EQ(parsed->operations[0].op_currency, "USD");
    // The count read from the footer must match the eight operations actually parsed.
    EXPECT_EQ(parsed->footer_count, 8u);
    EXPECT_EQ(import::reconcile_totals(*parsed), std::vector<std::string>{});

    auto outcome = f.import_layout(layout, testing::kFreedomFontSize);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->added, 8u);
    EXPECT_EQ(testing::query_int(f.pipeline.db, "SELECT COUNT(*) FROM operation"), 8);
}

}  // namespace
}  // namespace korvelin
