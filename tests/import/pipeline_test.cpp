/*
 * Imports ready-parsed statements and checks three things together: the returned outcome, the rows
 * in the database and the place where the file ends up. A file is recognised by the SHA-256 of its
 * bytes, so short words such as "first" serve as contents while the statement is passed
 * separately. An accepted file leaves the inbox for a name built from the account's folder and the
 * period, whereas a refused one stays put and the database is unchanged. Each import runs on a
 * fresh PipelineFixture, which supplies the registry, the database and the effects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "import/filing.hpp"
#include "import/pipeline.hpp"
#include "store/import/save.hpp"
#include "support/db_builder.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_values.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using statement::Statement;
using testing::file_bytes;
using testing::operation;
using testing::query_int;
using testing::query_text;
using testing::statement;

// Period 1 to 5 March, made on the 6th, with 30000.00 in and 1140.50 out; the refusal for wrong
// totals below quotes that expense.
const Statement kWeek = statement(1, 5, 6, {operation(1, 3'000'000, "Зарплата"), operation(3, -114'050, "Кафе")});

// The first 8 of the digest's 64 hex digits, as they appear in collision names.
std::string hex8(const std::string& bytes) { return sha256::hex_of(bytes).substr(0, 8); }

TEST(ImportPipeline, FilesTheStatementUnderItsPeriod) {
    testing::PipelineFixture f;
    const fs::path file = f.inbox_file("выписка.pdf", "first");
    auto outcome = import_parsed_statement(file, kWeek, f.registry, f.db, f.effects);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->account, "Карта");
    EXPECT_EQ(outcome->target, "t-bank/karta/2024-03-01_2024-03-05.pdf");
    EXPECT_EQ(outcome->added, 2u);
    EXPECT_FALSE(outcome->known);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(file_bytes(f.filed("2024-03-01_2024-03-05.pdf")), "first");
    // The database keeps the path relative to the data folder, with "statement/" in front, while
    // the outcome's target is relative to the statements folder.
    EXPECT_EQ(query_text(f.db, "SELECT file_path FROM statement"), "statement/t-bank/karta/2024-03-01_2024-03-05.pdf");
    EXPECT_EQ(query_text(f.db, "SELECT file_sha256 FROM statement"), sha256::hex_of("first"));
}

TEST(ImportPipeline, KnownFileAddsNothingAndLeavesOneCopy) {
    testing::PipelineFixture f;
    ASSERT_TRUE(import_parsed_statement(f.inbox_file("a.pdf", "first"), kWeek, f.registry, f.db, f.effects));
    const fs::path again = f.inbox_file("a (2).pdf", "first");
    // The same bytes under another name are found by their digest; the target reported is the copy
    // already filed, and the duplicate leaves the inbox.
    auto outcome = import_parsed_statement(again, kWeek, f.registry, f.db, f.effects);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->known);
    EXPECT_EQ(outcome->added, 0u);
    EXPECT_EQ(outcome->target, "t-bank/karta/2024-03-01_2024-03-05.pdf");
    EXPECT_FALSE(fs::exists(again));
    EXPECT_EQ(query_int(f.db, "SELECT COUNT(*) FROM statement"), 1);
    // An empty name gives the account's folder itself, so this counts its entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.filed("")), fs::directory_iterator()), 1);
}

TEST(ImportPipeline, KnownFileLeftInTheInboxIsMovedIntoPlace) {
    // A crash after the commit and before the move: importing again finishes the move.
    testing::PipelineFixture f;
    const fs::path file = f.inbox_file("a.pdf", "first");
    // Saving directly records the digest and the path but touches no file, which is the state such
    // a crash leaves behind.
    ASSERT_TRUE(store::import::save_statement(f.db, kWeek, f.registry, sha256::hex_of("first"),
                                              std::string("statement/t-bank/karta/2024-03-01_2024-03-05.pdf"),
                                              testing::kImportStamp));
    auto outcome = import_parsed_statement(file, kWeek, f.registry, f.db, f.effects);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->known);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(file_bytes(f.filed("2024-03-01_2024-03-05.pdf")), "first");
}

TEST(ImportPipeline, DifferentFilesOfOnePeriodGetCollisionNames) {
    testing::PipelineFixture f;
    ASSERT_TRUE(import_parsed_statement(f.inbox_file("a.pdf", "first"), kWeek, f.registry, f.db, f.effects));
    auto second = import_parsed_statement(f.inbox_file("b.pdf", "second"), kWeek, f.registry, f.db, f.effects);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->target, "t-bank/karta/2024-03-01_2024-03-05_" + hex8("second") + ".pdf");
    // Other bytes make this a separate statement, but its two operations are already stored from
    // the first one, so no rows are added.
    EXPECT_EQ(second->added, 0u);

    // Something else already under the collision name: the next name, never a replacement.
    const std::string third_name = "2024-03-01_2024-03-05_" + hex8("third") + ".pdf";
    // This file is unknown to the database, so only a look at the disk can show that the name is
    // taken.
    testing::write_file(f.filed(third_name), "squatter");
    auto third = import_parsed_statement(f.inbox_file("c.pdf", "third"), kWeek, f.registry, f.db, f.effects);
    ASSERT_TRUE(third) << third.error();
    EXPECT_EQ(third->target, "t-bank/karta/2024-03-01_2024-03-05_" + hex8("third") + "_2.pdf");
    EXPECT_EQ(file_bytes(f.filed(third_name)), "squatter");
    EXPECT_EQ(file_bytes(f.filed("2024-03-01_2024-03-05.pdf")), "first");
    EXPECT_EQ(file_bytes(f.filed("2024-03-01_2024-03-05_" + hex8("second") + ".pdf")), "second");
    // The stored path must carry the name finally chosen, with its "_2", not the first candidate.
    EXPECT_EQ(query_text(f.db, "SELECT file_path FROM statement WHERE file_sha256 = '" + sha256::hex_of("third") + "'"),
              "statement/t-bank/karta/" + third->target.substr(std::string("t-bank/karta/").size()));
}

TEST(ImportPipeline, FilingNames) {
    struct Case {
        const char* name;
        Statement statement;
        std::vector<std::string> extra_contracts;
        const char* target;
    };
    // The name ends with the earlier of the period's end and the day the statement was made: 31
    // against 20 gives 20, 30 against 31 gives 30. With two contracts on one account the period no
    // longer tells their files apart, so the contract's last four digits are added.
    const Case cases[] = {
        {.name = "period", .statement = kWeek, .extra_contracts = {},
         .target = "t-bank/karta/2024-03-01_2024-03-05.pdf"},
        {.name = "made before the period's end", .statement = statement(1, 31, 20, {}), .extra_contracts = {},
         .target = "t-bank/karta/2024-03-01_2024-03-20.pdf"},
        {.name = "made after the period's end", .statement = statement(1, 30, 31, {}), .extra_contracts = {},
         .target = "t-bank/karta/2024-03-01_2024-03-30.pdf"},
        {.name = "two contracts on one account", .statement = kWeek, .extra_contracts = {"40817810000000067890"},
         .target = "t-bank/karta/2024-03-01_2024-03-05_2345.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PipelineFixture f;
        f.registry = testing::card_registry(c.extra_contracts);
        auto outcome = import_parsed_statement(f.inbox_file("x.pdf", c.name), c.statement, f.registry, f.db, f.effects);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->target, c.target);
    }
}

// Eleven days of March, one row each.
Statement eleven_days(const char* description, std::int64_t kopecks) {
    // Rows stop on the 11th while the period runs to the 15th and the statement is made on the
    // 16th, so each of these days was over by then and can be compared in full.
    std::vector<statement::ParsedOperation> ops;
    for (unsigned d = 1; d <= 11; ++d) ops.push_back(operation(d, kopecks, description));
    return statement(1, 15, 16, ops);
}

TEST(ImportPipeline, RefusalsLeaveTheFileAndWriteNothing) {
    Statement unknown = kWeek;
    unknown.contract = "40817810000000099999";
    Statement usd_number = kWeek;
    // Digits six to eight of a Russian account number give the currency, 840 being the US dollar,
    // while the statement itself stays in roubles.
    usd_number.contract = "40817840000000012345";
    Statement off_totals = kWeek;
    // The operations add up to 1140.50 of expense, so this footer is off by 0.50.
    off_totals.footer_expense = Decimal::from_kopecks(114'000);

    struct Case {
        const char* name;
        std::optional<Statement> stored_before;
        Statement statement;
        const char* folder;
        std::string message;
    };
    const Case cases[] = {
        {.name = "contract not in the registry", .stored_before = {}, .statement = unknown,
         .folder = testing::kCardFolder, .message = "счёт t-bank …9999 не найден в справочнике"},
        {.name = "currency of the number", .stored_before = {}, .statement = usd_number, .folder = testing::kCardFolder,
         .message = "валюта выписки RUB, по номеру счёта USD"},
        {.name = "totals", .stored_before = {}, .statement = off_totals, .folder = testing::kCardFolder,
         .message = "не сходится с итогами — расход 1140.50, в подвале 1140.00"},
        {.name = "eleven conflicting days list ten", .stored_before = eleven_days("Своё", -200),
         .statement = eleven_days("Другое", -100), .folder = testing::kCardFolder,
         .message = "расходится с загруженными выписками в полных днях: 01.03.2024, 02.03.2024, 03.03.2024, 04.03.2024, "
                    "05.03.2024, 06.03.2024, 07.03.2024, 08.03.2024, 09.03.2024, 10.03.2024"},
        {.name = "account folder outside the statements folder", .stored_before = {}, .statement = kWeek,
         .folder = "../outside", .message = "папка счёта ../outside вне папки выписок"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PipelineFixture f;
        // Without this entry the dollar number would be refused as not in the registry, and the
        // currency check would not be reached.
        f.registry.contracts.emplace(usd_number.contract,
                                     registry::RegistryContract{"t-bank", usd_number.contract, "", "USD", false});
        // All contracts get the case's folder, so whichever one the statement matches leads there.
        for (auto& [number, contract] : f.registry.contracts) contract.folder = c.folder;
        if (c.stored_before) {
            ASSERT_TRUE(import_parsed_statement(f.inbox_file("old.pdf", "old"), *c.stored_before, f.registry, f.db, f.effects));
        }
        // Taken after the earlier import, so the comparison covers only what the refused one might
        // have written.
        const auto statements_before = query_int(f.db, "SELECT COUNT(*) FROM statement");
        const auto rows_before = testing::stored_operations(f.db);

        const fs::path file = f.inbox_file("new.pdf", "new");
        auto outcome = import_parsed_statement(file, c.statement, f.registry, f.db, f.effects);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), c.message);
        EXPECT_EQ(file_bytes(file), "new");
        EXPECT_EQ(query_int(f.db, "SELECT COUNT(*) FROM statement"), statements_before);
        EXPECT_EQ(testing::stored_operations(f.db), rows_before);
        // The refusal has to come before any directory is created, not just before the file is
        // moved.
        EXPECT_FALSE(fs::exists(f.dir.path() / "outside"));
    }
}

TEST(ImportPipeline, Helpers) {
    testing::TempDir dir;
    testing::write_file(dir / "a.pdf", "abc");
    // The published SHA-256 test value for "abc", so the check does not lean on the project's own
    // hashing.
    EXPECT_EQ(*file_sha256(dir / "a.pdf"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto missing = file_sha256(dir / "нет.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (dir / "нет.pdf").string() + ": файл не найден");

    // Two spellings of one path count as the same file, and a missing file gives false rather than
    // an error.
    EXPECT_TRUE(same_file(dir / "a.pdf", dir.path() / "." / "a.pdf"));
    EXPECT_FALSE(same_file(dir / "a.pdf", dir / "нет.pdf"));

    std::vector<Day> days;
    for (unsigned d = 1; d <= 12; ++d) days.push_back(testing::march(d));
    const auto texts = format_days(days);
    // Twelve days go in and the first ten come out, the same limit that shortens the refusal for
    // conflicting days.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "01.03.2024");
    EXPECT_EQ(texts.back(), "10.03.2024");

    // The tail is counted in characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, so
    // the last four bytes of the final example would give only two letters. Texts of four
    // characters or fewer come back whole.
    EXPECT_EQ(contract_tail("KZ12"), "KZ12");
    EXPECT_EQ(contract_tail("12"), "12");
    EXPECT_EQ(contract_tail("счёт№1234"), "1234");
    EXPECT_EQ(contract_tail("абвгде"), "вгде");
}

}  // namespace
}  // namespace korvelin::import
