/*
 * Builds one three-page archive statement and takes it down two paths: parsing alone, which checks
 * amounts, a description and the totals, then a full import into the database. Both paths render
 * the same layout at the same font size, so the seven operations parsed must also be the seven
 * added and stored.
 */
#include <gtest/gtest.h>

#include "bank_import.hpp"
#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"
#include "support/db_builder.hpp"
#include "support/domrf_archive_statement.hpp"

namespace korvelin {
namespace {

using testing::Layout;

Result<statement::Statement> parse_archive_pdf(const testing::BankImport& f, const Layout& layout) {
    return parsers::parse_pdf(f.inbox_pdf(layout, testing::kArchiveFontSize, "проверка.pdf"), pdf::native::read_in_process);
}

TEST(DomrfArchiveImport, ThreePagePdfImportsEveryOperation) {
    testing::BankImport f("dom-rf", "40817810500000012345", "dom-rf/arhiv");
    const Layout layout = testing::domrf_archive_statement();

    auto parsed = parse_archive_pdf(f, layout);
    ASSERT_TRUE(parsed) << parsed.error();
    // ASSERT stops the test here on a wrong count, because the lines below index up to
    // operations[6].
    ASSERT_EQ(parsed->operations.size(), 7u);
    const char* amounts[] = {"-1500.00", "30000.00", "250.00", "-8000.00", "41.10", "-700.00", "-100.00"};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(parsed->operations[i].amount.to_string(), amounts[i]) << i;
    EXPECT_EQ(parsed->operations[5].description, "Оплата услуг связи по договору 55");
    // reconcile_totals answers with a list of texts, and this statement must give an empty one.
    EXPECT_EQ(import::reconcile_totals(*parsed), std::vector<std::string>{});

    auto outcome = f.import_layout(layout, testing::kArchiveFontSize);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->added, 7u);
    EXPECT_EQ(testing::query_int(f.pipeline.db, "SELECT COUNT(*) FROM operation"), 7);
}

}  // namespace
}  // namespace korvelin
