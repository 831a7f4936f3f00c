// Hostile bank files read in the reading child, as the program reads them: each refused
// naming the file, within the child's bounds, and the program goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/pdf_child.hpp"
#include "support/bank_files.hpp"

namespace korvelin {
namespace {

TEST(BankFileChild, HostileFilesAreRefusedNamingTheFile) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string refusal;
    };
    std::vector<Case> cases;
    cases.push_back({"columns.csv", "a;b\n" + std::string(1'000'000, ';') + "\n",
                     "columns.csv: в строке 2 больше 256 столбцов"});
    cases.push_back({"line.csv", "a;b\n" + std::string(2u << 20, 'x') + "\n", "line.csv: строка 2 длиннее 1 МиБ"});
    cases.push_back({"nul.csv", std::string("a;b\n1;\0\n", 8), "nul.csv: нулевой байт на позиции 6"});
    std::string noise = "a;b\n";
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>(0x80 + (i * 37) % 128));
    cases.push_back({"noise.csv", noise,
                     "noise.csv: кодировка не распознана: это не текст UTF-8, windows-1251, cp866 или KOI8-R"});
    std::string rows;
    rows.reserve(2'100'000);
    for (int i = 0; i <= 1'000'000; ++i) rows.append("1\n");
    cases.push_back({"rows.csv", std::move(rows), "rows.csv: больше 1000000 строк"});
    for (const Case& c : cases) {
        const Result<bankfiles::Table> table = shell::read_table_in_child({c.name, c.bytes, {}});
        ASSERT_FALSE(table) << c.name;
        EXPECT_EQ(table.error(), c.refusal) << c.name;
    }
}

TEST(BankFileChild, AFileReadsAsInTheProgramsOwnProcess) {
    for (const std::string& bytes : {testing::vtb_csv(), testing::exchange_file(true, "4799.50", true)}) {
        const Result<bankfiles::Table> child = shell::read_table_in_child({"file.csv", bytes, {}});
        const Result<bankfiles::Table> own = bankfiles::read_table_in_process({"file.csv", bytes, {}});
        ASSERT_TRUE(child) << child.error();
        ASSERT_TRUE(own) << own.error();
        EXPECT_EQ(child->kind, own->kind);
        EXPECT_EQ(child->encoding, own->encoding);
        EXPECT_EQ(child->delimiter, own->delimiter);
        EXPECT_EQ(child->rows, own->rows);
    }
    const Result<bankfiles::Table> asked =
        shell::read_table_in_child({"vtb.csv", testing::vtb_csv(), {bankfiles::Encoding::koi8r, '\t'}});
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(asked->encoding, bankfiles::Encoding::koi8r);
    EXPECT_EQ(asked->delimiter, '\t');
}

}  // namespace
}  // namespace korvelin
