// The pipeline over builder PDFs of the T-Bank layout, read through the same cells'
// text lines (the page walk is not needed for what is checked here).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "import/pipeline.hpp"
#include "parsers/format.hpp"
#include "support/db_builder.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using testing::march;

// One layout seen two ways: as PDF bytes to be filed, and as the parsed statement to be stored.
// Both must come from the same layout, or the filed file would not match the stored rows.
struct TBankFile {
    fs::path path;
    std::string bytes;
    store::import::Statement statement;
};

// The layout as a PDF in the inbox, and the statement its lines give.
TBankFile tbank_file(const testing::PipelineFixture& f, const std::string& name, const testing::Layout& layout) {
    auto bytes = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    EXPECT_TRUE(bytes) << bytes.error();
    // The result has two levels: the outer one is empty when no format recognises the lines, the
    // inner one holds an error when a recognised format fails to parse. The message below tells
    // the two apart.
    auto parsed = parsers::detect_and_parse(testing::layout_lines(layout));
    EXPECT_TRUE(parsed && *parsed) << (parsed ? parsed->error() : "не распознан");
    const fs::path path = f.inbox_file(name, *bytes);
    // The double dereference goes through both levels to the statement itself.
    return {path, *bytes, **parsed};
}

// Starts the pipeline after parsing: the statement is handed over ready, and the path serves for
// the file to be filed.
Result<ImportOutcome> import_file(testing::PipelineFixture& f, const TBankFile& file) {
    return import_parsed_statement(file.path, file.statement, f.registry, f.db);
}

// The same layout is imported twice under two names; the second time it is known, adds nothing and
// leaves the inbox.
TEST(ImportTBank, FilesTheStatementAndKnowsItAgain) {
    testing::PipelineFixture f;
    const TBankFile file = tbank_file(f, "выписка.pdf", testing::tbank_statement());
    auto first = import_file(f, file);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->target, "t-bank/karta/2024-03-01_2024-03-05.pdf");
    EXPECT_EQ(first->added, 5u);
    EXPECT_EQ(first->snapshot, march(6));
    // Filing keeps the original bytes, though the rows came from the text lines.
    EXPECT_EQ(testing::file_bytes(f.filed("2024-03-01_2024-03-05.pdf")), file.bytes);

    const TBankFile again = tbank_file(f, "выписка (2).pdf", testing::tbank_statement());
    auto second = import_file(f, again);
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(second->known);
    EXPECT_EQ(second->added, 0u);
    EXPECT_FALSE(fs::exists(again.path));
}

// Only the signer differs between the two files. The rows are the same, so none is added, yet the
// bytes differ, so the second file is kept beside the first under a longer name.
TEST(ImportTBank, AnotherFileOfThePeriodGetsTheCollisionName) {
    testing::PipelineFixture f;
    ASSERT_TRUE(import_file(f, tbank_file(f, "a.pdf", testing::tbank_statement())));
    testing::Layout signed_by_other = testing::tbank_statement();
    // Replacing a cell leaves the period, the contract and the operations as they were, which is
    // what brings about the clash of names.
    testing::replace_cell(signed_by_other, "Исполнитель: Тестов И. И.", "Исполнитель: Петров П. П.");
    const TBankFile other = tbank_file(f, "b.pdf", signed_by_other);
    auto outcome = import_file(f, other);
    ASSERT_TRUE(outcome) << outcome.error();
    // The plain period name is taken by a.pdf, so the first eight hex digits of the SHA-256 of
    // b.pdf's bytes are appended.
    const std::string name = "2024-03-01_2024-03-05_" + sha256::hex_of(other.bytes).substr(0, 8) + ".pdf";
    EXPECT_EQ(outcome->target, "t-bank/karta/" + name);
    EXPECT_EQ(outcome->added, 0u);
    EXPECT_EQ(testing::file_bytes(f.filed(name)), other.bytes);
}

TEST(ImportTBank, FilingNames) {
    struct Case {
        const char* name;
        testing::Layout layout;
        std::vector<std::string> extra_contracts;
        const char* target;
    };
    // The digits 1234 appear only where the account has two contracts. In the second case it has
    // one, so the name is the bare period, cut from 10 to 7 March because the statement was made
    // on the 7th.
    const Case cases[] = {
        {"two contracts on one account",
         testing::tbank_statement_of(march(1), march(10), march(11), testing::one_row_a_day(march(2), march(4), "Кофе", -15'000),
                                     "40817810000000001234"),
         {"40817810000000001234"}, "t-bank/karta/2024-03-01_2024-03-10_1234.pdf"},
        {"made before the period's end",
         testing::tbank_statement_of(march(1), march(10), march(7), testing::one_row_a_day(march(2), march(5), "Кофе", -15'000)), {},
         "t-bank/karta/2024-03-01_2024-03-07.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps an earlier filed name from turning the next one into a
        // collision.
        testing::PipelineFixture f;
        f.registry = testing::card_registry(c.extra_contracts);
        auto outcome = import_file(f, tbank_file(f, "x.pdf", c.layout));
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->target, c.target);
    }
}

// Two statements of 1 to 15 March disagree on eleven days, each having a different description and
// amount. The second is refused as a whole.
TEST(ImportTBank, ElevenConflictingDaysListTen) {
    testing::PipelineFixture f;
    ASSERT_TRUE(import_file(
        f, tbank_file(f, "a.pdf", testing::tbank_statement_of(march(1), march(15), march(16),
                                                              testing::one_row_a_day(march(1), march(11), "Кофе", -15'000)))));
    // Made on 16 March, after the whole period, like a.pdf, so the eleven days are complete in
    // both files.
    const TBankFile other = tbank_file(
        f, "b.pdf", testing::tbank_statement_of(march(1), march(15), march(16), testing::one_row_a_day(march(1), march(11), "Чай", -9'000)));
    auto outcome = import_file(f, other);
    ASSERT_FALSE(outcome);
    // The list ends at 10 March although the 11th differs too.
    EXPECT_EQ(outcome.error(),
              "расходится с загруженными выписками в полных днях: 01.03.2024, 02.03.2024, 03.03.2024, 04.03.2024, "
              "05.03.2024, 06.03.2024, 07.03.2024, 08.03.2024, 09.03.2024, 10.03.2024");
    // The refused file is left as it was, ready to be imported again.
    EXPECT_EQ(testing::file_bytes(other.path), other.bytes);
    EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM statement"), 1);
    // The days are checked before anything is kept: not one row of the refused file is in the
    // table.
    EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM operation WHERE description = 'Чай'"), 0);
}

}  // namespace
}  // namespace korvelin::import
