// Small hostile statements that once killed the process. Each file under hostile/ is an
// input the fuzz target found or a hand-made twin of one; every one must end with lines
// or with a message, never with a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "pdf/walk_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::WalkPdf;

const fs::path kHostile = KORVELIN_HOSTILE_PDFS;

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> texts_of(std::string_view bytes) {
    auto lines = extract_lines_from_bytes(bytes, "hostile.pdf", {std::nullopt});
    EXPECT_TRUE(lines) << lines.error();
    std::vector<std::string> texts;
    if (lines) {
        for (const TextLine& line : lines->front()) texts.push_back(line.text);
    }
    return texts;
}

// A simple font whose ToUnicode map declares only empty code space ranges: a code
// takes one byte all the same, as in a font with no map.
TEST(TextLayerHostile, EmptyCodeSpaceReadsOneByteCodes) {
    const std::string file = file_bytes(kHostile / "empty_code_space.pdf");
    ASSERT_LT(file.size(), 1000u);
    EXPECT_EQ(texts_of(file), std::vector<std::string>{"Hi"});
}

TEST(TextLayerHostile, CodeSpacesWithAnEmptyRangeReadTheirText) {
    struct Case {
        const char* name;
        std::string map;
        std::string shown;
    };
    const Case cases[] = {
        {"two empty ranges", "2 begincodespacerange <> <> <> <> endcodespacerange", "Hi"},
        {"an empty range mapped", "1 begincodespacerange <> <> endcodespacerange 1 beginbfchar <> <0041> endbfchar",
         "Hi"},
        {"an odd empty-looking range", "1 begincodespacerange < > < > endcodespacerange", "Hi"},
        {"empty and one byte", "2 begincodespacerange <> <> <00> <FF> endcodespacerange", "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPdf pdf;
        const std::string font = pdf.objects.indirect("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                                                      pdf.objects.stream("begincmap " + c.map + " endcmap") + " >>");
        pdf.add_page_with(pdf.objects.stream("BT /Fe 10 Tf 100 700 Td (" + c.shown + ") Tj ET"),
                          "<< /Font << /Fe " + font + " >> >>");
        EXPECT_EQ(texts_of(pdf.bytes()), std::vector<std::string>{c.shown});
    }
}

// Each kept input in a child of its own: a signal fails the input, not the run.
TEST(TextLayerHostile, EveryKeptInputEndsWithoutASignal) {
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(kHostile)) inputs.push_back(entry.path());
    std::ranges::sort(inputs);
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const std::string bytes = file_bytes(input);
        EXPECT_EXIT(
            {
                (void)extract_lines_from_bytes(bytes, input.filename().string(), {std::nullopt});
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
