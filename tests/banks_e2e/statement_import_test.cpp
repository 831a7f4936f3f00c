/*
 * Checks statement fixtures of several banks in two ways. One renders a layout to PDF and reads
 * its text lines back, comparing text, page and position with the layout. The other imports the
 * PDF through the whole pipeline into a new database, then compares the stored rows with the
 * fixture's table of expected operations. For a given bank both tests use the same font size, so a
 * read-back failure points at the page that the import test also depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "import/pipeline.hpp"
#include "pdf/native/extract.hpp"
#include "registry/registry.hpp"
#include "store/paths.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/alfa_statement.hpp"
#include "support/cifra_statement.hpp"
#include "support/days.hpp"
#include "support/import_file.hpp"
#include "support/ozon_statement.hpp"
#include "support/rshb_statement.hpp"
#include "support/sber_statement.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "support/yandex_statement.hpp"

namespace korvelin::import {
namespace {

using testing::ExpectedOperation;
using testing::iso_day;

// One import case. The tests fill it by position, so the order of the fields matters: bank and
// contract are both strings, and swapping them would still compile.
struct BankFile {
    testing::Layout layout;
    double font_size;
    std::string bank;
    std::string contract;
    std::vector<ExpectedOperation> operations;
};

// Cell pages count from zero, so the highest page plus one is the number of pages: cells on pages
// 0, 1 and 2 give 3. An empty layout gives 0.
unsigned page_count(const testing::Layout& layout) {
    unsigned pages = 0;
    for (const testing::Cell& c : layout) pages = std::max(pages, c.page + 1);
    return pages;
}

// The stored rows in the form the fixture's table is written in.
std::vector<ExpectedOperation> stored_operations(store::Connection& db) {
    // The template types must follow the order of the columns in the SELECT. The optional ones are
    // the columns that may be NULL, and both amounts are read as whole kopecks.
    auto rows = store::query_rows<std::string, std::string, std::optional<std::string>, std::int64_t,
                                  std::optional<std::int64_t>, std::optional<std::string>, std::optional<std::string>,
                                  std::optional<std::string>, std::optional<std::string>, std::string>(
        db,
        "SELECT date, book_date, time, amount, op_amount, op_currency, card, kind, doc_id, description "
        "FROM operation ORDER BY id");
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // The check on the next lines then returns an empty list, which the caller's comparison sees
    // as missing rows.
    EXPECT_TRUE(rows) << rows.error();
    std::vector<ExpectedOperation> out;
    if (!rows) return out;
    for (const auto& [date, book_date, time, amount, op_amount, op_currency, card, kind, doc_id, description] : *rows) {
        // Values are converted to the fixture's types: days from ISO text, amounts from kopecks to
        // decimal text, and the kind from its stored text. A NULL kind or operation amount stays
        // empty instead of becoming a zero or a default.
        out.push_back({iso_day(date), iso_day(book_date), time, Decimal::from_kopecks(amount).to_string(),
                       description, card, kind ? statement::op_kind_of(*kind) : std::nullopt, doc_id,
                       op_amount ? std::optional<std::string>(Decimal::from_kopecks(*op_amount).to_string())
                                 : std::nullopt,
                       op_currency});
    }
    return out;
}

// The fixture written as a PDF, imported into a fresh data folder through the file.
void expect_imports_whole(const BankFile& file) {
    // A fixture shorter than three pages would not test a table that continues over page breaks,
    // so it fails before anything is written.
    ASSERT_GE(page_count(file.layout), 3u);
    testing::TempDir dir;
    const auto pdf = dir / "выписка.pdf";
    const Status written = testing::write_statement_pdf(testing::layout_pdf(file.layout, file.font_size), pdf);
    ASSERT_TRUE(written) << written.error();

    // The import's effects point into the same temporary folder as the PDF, so each call works on
    // its own database and files.
    const import::Effects effects = testing::import_effects(dir.path());
    auto db = store::schema::open_rw(effects.data.database, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db) << db.error();
    registry::Registry registry;
    const std::string folder = file.bank + "/card";
    // The account folder is built from the bank, as in "sber/card", and is looked for again in the
    // statement row at the end.
    registry.contracts.emplace(file.contract,
                               registry::RegistryContract{file.bank, file.contract, folder, "Карта", false});

    auto outcome = testing::import_statement_file(pdf, registry, *db, effects);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->added, file.operations.size());
    EXPECT_EQ(outcome->replaced, 0u);
    EXPECT_FALSE(outcome->known);
    EXPECT_FALSE(std::filesystem::exists(pdf));  // filed under the account

    // The store writes day by day (an operation's day is its book date, else its date),
    // keeping the statement's order within a day.
    std::vector<ExpectedOperation> by_day = file.operations;
    // The sort must be stable: rows are read back by id, and std::sort could swap two operations
    // of the same day and fail a correct import.
    std::stable_sort(by_day.begin(), by_day.end(), [](const ExpectedOperation& a, const ExpectedOperation& b) {
        // An operation dated 5 March but booked on 7 March sorts after one dated 6 March with no
        // book date, because 7 March is the key used for the first.
        return a.book_date.value_or(a.date) < b.book_date.value_or(b.date);
    });
    testing::expect_operations(stored_operations(*db), by_day);
    auto statements = store::query_rows<std::string, std::string>(*db, "SELECT account, contract FROM statement");
    ASSERT_TRUE(statements) << statements.error();
    // Comparing the whole list also proves that exactly one statement row was written, filed under
    // the expected folder and contract.
    EXPECT_EQ(*statements, (std::vector<std::tuple<std::string, std::string>>{{folder, file.contract}}));
}

// The text layer reads back the lines the parser tests lay out: no two cells of the
// fixture run together on the page.
void expect_lines_read_back(const testing::Layout& layout, double font_size) {
    testing::TempDir dir;
    const auto pdf = dir / "выписка.pdf";
    ASSERT_TRUE(testing::write_statement_pdf(testing::layout_pdf(layout, font_size), pdf));
    auto lines = pdf::native::extract_lines(pdf.string());
    ASSERT_TRUE(lines) << lines.error();
    const auto expected = testing::layout_lines(layout);
    // The loop indexes the lines read by the expected count, so a different size has to stop the
    // check first.
    ASSERT_EQ(lines->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*lines)[i].text, expected[i].text) << i;
        EXPECT_EQ((*lines)[i].page, expected[i].page) << expected[i].text;
        // Coordinates have gone through the PDF and back, so they are compared within 0.05 rather
        // than exactly.
        EXPECT_NEAR((*lines)[i].x, expected[i].x, 0.05) << expected[i].text;
        EXPECT_NEAR((*lines)[i].y, expected[i].y, 0.05) << expected[i].text;
    }
}

// These sizes, 8, 8 and 7, are repeated in the import tests below. Change a size in both places,
// or the two tests will check different pages.
TEST(SberStatementImport, TextLayerReadsTheFixtureBack) { expect_lines_read_back(testing::sber_statement(), 8); }
TEST(YandexStatementImport, TextLayerReadsTheFixtureBack) { expect_lines_read_back(testing::yandex_statement(), 8); }
TEST(AlfaStatementImport, TextLayerReadsTheFixtureBack) { expect_lines_read_back(testing::alfa_statement(), 7); }

TEST(SberStatementImport, ThreePageFileImportsEveryRow) {
    expect_imports_whole({testing::sber_statement(), 8, "sber", "40817810938001234567", testing::sber_operations()});
}

TEST(YandexStatementImport, ThreePageFileImportsEveryRow) {
    expect_imports_whole(
        {testing::yandex_statement(), 8, "yandex", "40817810700001234567", testing::yandex_operations()});
}

TEST(AlfaStatementImport, ThreePageFileImportsEveryRow) {
    // The card phrases are long lines: a smaller size keeps them on the page.
    expect_imports_whole({testing::alfa_statement(), 7, "alfa", "40817810104560012345", testing::alfa_operations()});
}


TEST(CifraStatementImport, TextLayerReadsTheFixtureBack) {
    expect_lines_read_back(testing::cifra_statement(), testing::kCifraFontSize);
}
TEST(RshbStatementImport, TextLayerReadsTheFixtureBack) {
    expect_lines_read_back(testing::rshb_statement(), testing::kRshbFontSize);
}
TEST(OzonStatementImport, TextLayerReadsTheFixtureBack) {
    expect_lines_read_back(testing::ozon_statement(), testing::kOzonFontSize);
}

TEST(CifraStatementImport, ThreePageFileImportsEveryRow) {
    expect_imports_whole({testing::cifra_statement(), testing::kCifraFontSize, "cifra", "40817810500000001234",
                          testing::cifra_operations()});
}

// The number added must equal the length of rshb_operations(), so a fee stored as a row of its own
// needs its own entry in that table.
TEST(RshbStatementImport, ThreePageFileImportsEveryRowAndItsFees) {
    expect_imports_whole({testing::rshb_statement(), testing::kRshbFontSize, "rshb", "40817810300000004321",
                          testing::rshb_operations()});
}

TEST(OzonStatementImport, ThreePageFileImportsEveryRow) {
    expect_imports_whole({testing::ozon_statement(), testing::kOzonFontSize, "ozon", "40817810100000007777",
                          testing::ozon_operations()});
}

}  // namespace
}  // namespace korvelin::import
