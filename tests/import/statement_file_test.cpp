// The whole road of a statement file: builder PDFs of the T-Bank layout read by the
// page walk, recognised, parsed, reconciled, stored and filed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "import/pipeline.hpp"
#include "import/unknown_contract.hpp"
#include "pdf/native/extract.hpp"
#include "support/db_builder.hpp"
#include "support/import_file.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using testing::march;

// Keeps the bytes beside the path, since a successful import takes the file out of the inbox and
// the filed copy still has to be compared with what was put in.
struct PdfFile {
    fs::path path;
    std::string bytes;
};

PdfFile inbox_pdf(const testing::PipelineFixture& f, const std::string& name, const testing::Layout& layout) {
    auto bytes = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    EXPECT_TRUE(bytes) << bytes.error();
    return {f.inbox_file(name, *bytes), *bytes};
}

// Imports the same layout twice under different file names. The second import has to recognise the
// statement by its content, drop the inbox copy and store nothing new.
TEST(ImportPdf, StoresFilesAndKnowsTheStatementAgain) {
    testing::PipelineFixture f;
    const PdfFile file = inbox_pdf(f, "выписка.pdf", testing::tbank_statement());
    auto first = testing::import_statement_file(file.path, f.registry, f.db, f.effects);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->account, "Карта");
    // The target is a relative path made of the bank, the account and the period, here 1 to 5
    // March. The registry has one contract for the account, so no contract digits are added.
    EXPECT_EQ(first->target, "t-bank/karta/2024-03-01_2024-03-05.pdf");
    EXPECT_EQ(first->added, 5u);
    EXPECT_EQ(first->snapshot, march(6));
    // Filing moves the file: it is gone from the inbox, and the filed one is equal byte for byte.
    EXPECT_FALSE(fs::exists(file.path));
    EXPECT_EQ(testing::file_bytes(f.filed("2024-03-01_2024-03-05.pdf")), file.bytes);

    const PdfFile again = inbox_pdf(f, "выписка (2).pdf", testing::tbank_statement());
    auto second = testing::import_statement_file(again.path, f.registry, f.db, f.effects);
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(second->known);
    EXPECT_FALSE(fs::exists(again.path));
    // Still 5 and not 10, so the known statement's rows were not stored a second time.
    EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM operation"), 5);
}

// Three imports into one fixture, in an order that matters: the third file collides with the name
// the second one has already taken.
TEST(ImportPdf, FilingNames) {
    testing::PipelineFixture f;
    // A second contract on the same account makes the period alone ambiguous, so every name in
    // this test carries the last four digits of its contract.
    f.registry = testing::card_registry({"40817810000000001234"});
    // The period runs to 10 March but the statement was made on the 7th, so the name ends with the
    // 7th, the earlier of the two days.
    auto made_early = testing::import_statement_file(
        inbox_pdf(f, "a.pdf", testing::tbank_statement_of(march(1), march(10), march(7), testing::one_row_a_day(march(2), march(5), "Кофе", -15'000)))
            .path,
        f.registry, f.db, f.effects);
    ASSERT_TRUE(made_early) << made_early.error();
    EXPECT_EQ(made_early->target, "t-bank/karta/2024-03-01_2024-03-07_2345.pdf");

    // Made on 11 March, after the period's end, so the name keeps the full period to the 10th. The
    // digits 1234 come from the contract number passed to the builder.
    auto second_contract =
        testing::import_statement_file(inbox_pdf(f, "b.pdf",
                                        testing::tbank_statement_of(march(1), march(10), march(11),
                                                                    testing::one_row_a_day(march(2), march(4), "Кофе", -15'000),
                                                                    "40817810000000001234"))
                                  .path,
                              f.registry, f.db, f.effects);
    ASSERT_TRUE(second_contract) << second_contract.error();
    EXPECT_EQ(second_contract->target, "t-bank/karta/2024-03-01_2024-03-10_1234.pdf");

    // Same period, contract and rows as b.pdf, so the plain name would be the same.
    testing::Layout signed_by_other =
        testing::tbank_statement_of(march(1), march(10), march(11), testing::one_row_a_day(march(2), march(4), "Кофе", -15'000),
                                    "40817810000000001234");
    // The extra cell changes the file's bytes without touching its operations, which makes this a
    // different file and not a known one.
    signed_by_other.push_back({0, 56, 100, "Исполнитель: Петров П. П."});
    const PdfFile other = inbox_pdf(f, "c.pdf", signed_by_other);
    auto collision = testing::import_statement_file(other.path, f.registry, f.db, f.effects);
    ASSERT_TRUE(collision) << collision.error();
    // The taken name is extended with the first eight hex digits of the SHA-256 of the file's own
    // bytes, so the expected name is computed from the bytes kept in PdfFile.
    EXPECT_EQ(collision->target,
              "t-bank/karta/2024-03-01_2024-03-10_1234_" + sha256::hex_of(other.bytes).substr(0, 8) + ".pdf");
}

// Both files cover 1 to 15 March and were made on the 16th, but differ on each of the days from 1
// to 11 March. The import is refused and its message stops after ten days.
TEST(ImportPdf, ElevenConflictingDaysListTen) {
    testing::PipelineFixture f;
    ASSERT_TRUE(testing::import_statement_file(
        inbox_pdf(f, "a.pdf",
                  testing::tbank_statement_of(march(1), march(15), march(16), testing::one_row_a_day(march(1), march(11), "Кофе", -15'000)))
            .path,
        f.registry, f.db, f.effects));
    const PdfFile other = inbox_pdf(
        f, "b.pdf", testing::tbank_statement_of(march(1), march(15), march(16), testing::one_row_a_day(march(1), march(11), "Чай", -9'000)));
    auto outcome = testing::import_statement_file(other.path, f.registry, f.db, f.effects);
    ASSERT_FALSE(outcome);
    // 11 March conflicts as well but is not listed, and nothing in the text marks the cut.
    EXPECT_EQ(outcome.error(),
              "расходится с загруженными выписками в полных днях: 01.03.2024, 02.03.2024, 03.03.2024, 04.03.2024, "
              "05.03.2024, 06.03.2024, 07.03.2024, 08.03.2024, 09.03.2024, 10.03.2024");
    // A refused file stays in the inbox unchanged, and only the first file's statement is stored.
    EXPECT_EQ(testing::file_bytes(other.path), other.bytes);
    EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM statement"), 1);
}

TEST(ImportPdf, UnknownContractIsDescribedAndTheFileStays) {
    testing::PipelineFixture f;
    // With no contracts in the registry, a statement that parses well still has no account to go
    // to.
    f.registry.contracts.clear();
    const PdfFile file = inbox_pdf(f, "выписка.pdf", testing::tbank_statement());
    auto outcome = testing::import_statement_file(file.path, f.registry, f.db, f.effects);
    ASSERT_FALSE(outcome);
    // The message shows only the last four digits of the contract number.
    EXPECT_EQ(outcome.error(), "счёт t-bank …2345 не найден в справочнике");
    EXPECT_EQ(testing::file_bytes(file.path), file.bytes);

    // The description is read from the file itself, which works only because the refused import
    // left it in the inbox.
    const auto unknown = describe_unknown_contract(file.path, f.registry, pdf::native::read_in_process);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->bank, "t-bank");
    EXPECT_EQ(unknown->bank_name, "Т-Банк");
    EXPECT_EQ(unknown->tail, "2345");
    EXPECT_EQ(unknown->kind, "счёт физлица");
    EXPECT_EQ(unknown->currency, "RUB");
    EXPECT_EQ(unknown->period_from, "2024-03-01");
    EXPECT_EQ(unknown->period_to, "2024-03-05");

    // With a registry that has the contract there is nothing unknown to describe, so the result is
    // empty for the very same file.
    EXPECT_FALSE(describe_unknown_contract(file.path, testing::card_registry(), pdf::native::read_in_process));
}

TEST(ImportPdf, FileThatDoesNotParseStaysInTheInbox) {
    testing::PipelineFixture f;
    const fs::path file = f.inbox_file("не выписка.pdf", "not a pdf");
    auto outcome = testing::import_statement_file(file, f.registry, f.db, f.effects);
    ASSERT_FALSE(outcome);
    // A search from position 0 with rfind tests for a prefix; the reason after the bracket is left
    // open.
    EXPECT_EQ(outcome.error().rfind("не разобран (", 0), 0u) << outcome.error();
    EXPECT_TRUE(fs::exists(file));
    // A file that gives no statement has no contract either, so this is empty too, and not an
    // error.
    EXPECT_FALSE(describe_unknown_contract(file, f.registry, pdf::native::read_in_process));
    EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM statement"), 0);
}

}  // namespace
}  // namespace korvelin::import
