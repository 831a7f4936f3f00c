// Every statement the tests make reads the same in the program's reading child, under its
// system call filter and limits, as in this process: a call the filter forbids would end
// the child and refuse the file instead.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "pdf/golden_pdfs.hpp"
#include "pdf/native/extract.hpp"
#include "support/run_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::pdf::native {
namespace {

TEST(GoldenLinesInChild, EveryStatementReadsInTheChildAsInProcess) {
    testing::TempDir dir;
    for (const testing::NamedPdf& pdf : testing::golden_pdfs()) {
        SCOPED_TRACE(pdf.name);
        const std::filesystem::path file = dir.path() / "выписка.pdf";
        testing::write_file(file, pdf.bytes);
        const auto lines = extract_lines(file.string());
        std::string expected;
        if (lines) {
            for (const TextLine& line : *lines)
                expected += ::fmt::format("{}\t{:.6f}\t{:.6f}\t{}\n", line.page, line.y, line.x, line.text);
        }
        const testing::Finished read = testing::run_program(KORVELIN_EXTRACT_LINES, {}, {}, {file.string()});
        if (!lines) {
            EXPECT_EQ(read.exit_code, 1);
            EXPECT_EQ(read.standard_error, lines.error() + "\n");
            continue;
        }
        EXPECT_EQ(read.exit_code, 0) << read.standard_error;
        EXPECT_TRUE(read.standard_output == expected) << "the lines read in the child differ";
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
