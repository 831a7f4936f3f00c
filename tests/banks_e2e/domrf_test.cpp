/*
 * Parses a statement PDF and checks its bank, a joined description, a time and the totals, then
 * imports the same layout and checks that six operations reach the database.
 */
#include <gtest/gtest.h>

#include "bank_import.hpp"
#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"
#include "support/db_builder.hpp"
#include "support/domrf_statement.hpp"

namespace korvelin {
namespace {

TEST(DomrfImport, ThreePagePdfImportsEveryOperation) {
    testing::BankImport f("dom-rf", "40817810900000054321", "dom-rf/tekushchiy");
    const testing::Layout layout = testing::domrf_statement();

    auto parsed = parsers::parse_pdf(f.inbox_pdf(layout, testing::kDomrfFontSize, "проверка.pdf"), pdf::native::read_in_process);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->bank, "dom-rf");
    // The count is asserted before operations[1] is read below.
    ASSERT_EQ(parsed->operations.size(), 6u);
    EXPECT_EQ(parsed->operations[1].description,
              "Оплата по договору. Ежемесячный платёж в счёт погашения по КД №12-345");
    EXPECT_EQ(parsed->operations[1].time, "12:40");
    EXPECT_EQ(import::reconcile_totals(*parsed), std::vector<std::string>{});

    auto outcome = f.import_layout(layout, testing::kDomrfFontSize);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->added, 6u);
    // The registry and the import both start fresh, so the statement must not be reported as
    // already known.
    EXPECT_FALSE(outcome->known);
    // Counting rows directly checks the stored result independently of the outcome's own counter.
    EXPECT_EQ(testing::query_int(f.pipeline.db, "SELECT COUNT(*) FROM operation"), 6);
}

}  // namespace
}  // namespace korvelin
