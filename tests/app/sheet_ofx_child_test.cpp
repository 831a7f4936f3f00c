// Spreadsheets and OFX files read in the reading child as the program reads them: hostile
// ones refused naming the file, honest ones answered as the program's own process reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "shell/pdf_child.hpp"
#include "support/sheet_files.hpp"

namespace korvelin {
namespace {

using ::testing::StartsWith;

TEST(SheetOfxChild, HostileFilesAreRefusedNamingTheFile) {
    for (const testing::HostileFile& f : testing::hostile_sheet_and_ofx_files()) {
        const Result<bankfiles::Table> table = shell::read_table_in_child({f.name, f.bytes, {}});
        ASSERT_FALSE(table) << f.name;
        EXPECT_THAT(table.error(), StartsWith(f.words)) << f.name;
    }
}

TEST(SheetOfxChild, AFileReadsAsInTheProgramsOwnProcess) {
    testing::OfxSpec lying = testing::ofx_month(2, "100.00");
    lying.charset = "1252";
    const std::vector<std::pair<std::string, bankfiles::TableRequest>> files = {
        {testing::chain_xlsx(), {}},
        {testing::chain_xlsx(), {.encoding = {}, .delimiter = {}, .sheet = "Пояснения"}},
        {testing::ofx_month_bytes(lying), {}},
    };
    for (const auto& [bytes, request] : files) {
        const Result<bankfiles::Table> child = shell::read_table_in_child({"file", bytes, request});
        const Result<bankfiles::Table> own = bankfiles::read_table_in_process({"file", bytes, request});
        ASSERT_TRUE(child) << child.error();
        ASSERT_TRUE(own) << own.error();
        EXPECT_EQ(child->kind, own->kind);
        EXPECT_EQ(child->encoding, own->encoding);
        EXPECT_EQ(child->rows, own->rows);
        EXPECT_EQ(child->sheet, own->sheet);
        EXPECT_EQ(child->sheets, own->sheets);
    }
    // The OFX whose header says 1252 reads as the windows-1251 Russian it is.
    const Result<bankfiles::Table> russian = shell::read_table_in_child({"y.ofx", testing::ofx_month_bytes(lying), {}});
    ASSERT_TRUE(russian) << russian.error();
    EXPECT_EQ(russian->encoding, bankfiles::Encoding::windows1251);
    EXPECT_NE(russian->rows[2].find("Кофейня «Зерно»"), std::string::npos);
}

}  // namespace
}  // namespace korvelin
