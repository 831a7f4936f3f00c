#include "pdf/native/cmap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/native/code_map.hpp"

namespace korvelin::pdf::native {
namespace {

std::string text_at(const cmap::CharMap& map, std::uint32_t code) {
    auto found = map.map.find(code);
    return found.value ? cmap::text_of(*found.value, code) : "<none>";
}

TEST(PdfFontCodeMap, LaterAssignmentWinsOverTheCodesItCovers) {
    CodeMap<int> map;
    map.assign(10, 20, 1);
    map.assign(15, 15, 2);  // splits the range in three
    map.assign(18, 30, 3);  // cuts its tail
    map.assign(5, 10, 4);   // cuts its head
    EXPECT_EQ(map.find(4).value, nullptr);
    const std::vector<std::pair<std::uint32_t, int>> expected = {
        {5, 4}, {10, 4}, {11, 1}, {14, 1}, {15, 2}, {16, 1}, {17, 1}, {18, 3}, {30, 3}};
    for (auto [code, value] : expected) {
        SCOPED_TRACE(code);
        ASSERT_NE(map.find(code).value, nullptr);
        EXPECT_EQ(*map.find(code).value, value);
    }
    EXPECT_EQ(map.find(31).value, nullptr);
    map.assign(0, 4294967295u, 9);
    EXPECT_EQ(map.range_count(), 1u);
    EXPECT_EQ(*map.find(4294967295u).value, 9);
    map.assign(4294967295u, 4294967295u, 8);
    EXPECT_EQ(*map.find(4294967294u).value, 9);
    EXPECT_EQ(*map.find(4294967295u).value, 8);
}

// A frozen map answers from an array, or from an index by code when its codes lie close:
// every code in and around its ranges finds what the tree finds, the first code of its
// range included.
TEST(PdfFontCodeMap, FrozenMapFindsWhatTheTreeFinds) {
    const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> layouts = {
        {{3, 3}, {5, 9}, {12, 12}, {13, 200}, {4000, 4097}},  // close: indexed by code
        {{0, 0}, {1, 4094}, {4095, 4095}},                    // exactly as many codes as the index takes
        {{0, 10}, {4096, 4100}},                              // one code too far apart for the index
        {{100, 100}, {4294967200u, 4294967295u}},             // far apart, up to the last code
        {{4294967290u, 4294967295u}},                         // close, at the very end
    };
    for (std::size_t l = 0; l < layouts.size(); ++l) {
        CodeMap<int> tree;
        for (std::size_t i = 0; i < layouts[l].size(); ++i) {
            tree.assign(layouts[l][i].first, layouts[l][i].second, static_cast<int>(i));
        }
        CodeMap<int> frozen = tree;
        frozen.freeze();
        std::vector<std::uint32_t> codes;
        for (auto [lo, hi] : layouts[l]) {
            for (std::uint32_t c : {lo - 1, lo, lo + 1, hi - 1, hi, hi + 1}) codes.push_back(c);
        }
        for (std::uint32_t c = 0; c < 300; ++c) codes.push_back(c);
        for (std::uint32_t code : codes) {
            SCOPED_TRACE(::testing::Message() << "layout " << l << ", code " << code);
            const auto want = tree.find(code);
            const auto got = frozen.find(code);
            ASSERT_EQ(got.value == nullptr, want.value == nullptr);
            if (!want.value) continue;
            EXPECT_EQ(*got.value, *want.value);
            EXPECT_EQ(got.lo, want.lo);
        }
        frozen.assign(layouts[l].front().first, 7);  // thawed: the tree answers again
        EXPECT_EQ(*frozen.find(layouts[l].front().first).value, 7);
    }
}

TEST(PdfFontCmap, HexHelpers) {
    EXPECT_EQ(cmap::hex_digits("00 4g1\n"), "0041");
    EXPECT_EQ(cmap::parse_hex_code(""), 0u);
    EXPECT_EQ(cmap::parse_hex_code("00000000FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(cmap::parse_hex_code("100000000"), 0u);
    EXPECT_EQ(cmap::parse_hex_code("1a2B"), 0x1A2Bu);
    EXPECT_EQ(cmap::hex_text("004100420043"), "ABC");
    EXPECT_EQ(cmap::hex_text("D835DC00"), "\U0001D400");
    EXPECT_EQ(cmap::hex_text("D835"), "\uFFFD");
    EXPECT_EQ(cmap::hex_text("DC000041"), "\uFFFDA");
    EXPECT_EQ(cmap::hex_text("041"), "A");  // a short last group is read as it is
    EXPECT_EQ(cmap::hex_text("004141"), "AA");
    EXPECT_EQ(cmap::hex_text(""), "");
}

TEST(PdfFontCmap, SectionsCommentsAndOddTokens) {
    const cmap::CharMap map = cmap::parse_cmap(
        "% beginbfchar <01> <0058> endbfchar\n"
        "/CIDSystemInfo << /Registry (Adobe) >> def\n"
        "3 begincodespacerange <00> <FF> <0000> <FFFF> <00> <7F> endcodespacerange\n"
        "2 beginbfchar <0001> <0041> /x <0042> <0002><0043> endbfchar\n"
        "beginbfrange <0010> <0011> /notdef <0020> <0021> <0061> endbfrange\n"
        "beginbfrange <0030> <0040> [<0070> /skip <0071>] <0050> <0050> <>\n"
        "endbfrange");
    EXPECT_EQ(map.code_lengths, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(text_at(map, 1), "A");
    EXPECT_EQ(text_at(map, 2), "C");
    EXPECT_EQ(text_at(map, 0x10), "<none>");
    EXPECT_EQ(text_at(map, 0x21), "b");
    EXPECT_EQ(text_at(map, 0x30), "p");
    EXPECT_EQ(text_at(map, 0x31), "q");
    EXPECT_EQ(text_at(map, 0x32), "<none>");
    EXPECT_EQ(text_at(map, 0x50), "");  // an empty destination maps to no text
}

TEST(PdfFontCmap, RangeAddsAtMost65536Codes) {
    const cmap::CharMap map = cmap::parse_cmap("beginbfrange <00010000> <00FFFFFF> <0041> endbfrange\n"
                                               "beginbfrange <FFFFFFF0> <FFFFFFFF> <0041> endbfrange");
    EXPECT_EQ(text_at(map, 0x10000), "A");
    EXPECT_EQ(text_at(map, 0x1FFFF), "\U00010040");
    EXPECT_EQ(text_at(map, 0x20000), "<none>");
    // lo + 65535 wraps below lo in 32 bits: the range maps nothing.
    EXPECT_EQ(text_at(map, 0xFFFFFFF0u), "<none>");
}

TEST(PdfFontCmap, UnterminatedInputEndsQuietly) {
    const cmap::CharMap map = cmap::parse_cmap("begincodespacerange <00> <FF> endcodespacerange beginbfchar <41> <00");
    EXPECT_EQ(map.code_lengths, (std::vector<std::size_t>{1}));
    EXPECT_EQ(text_at(map, 0x41), std::string(1, '\0'));
    const cmap::CharMap empty = cmap::parse_cmap("beginbfrange <0041> <0042> [ <0061>");
    EXPECT_EQ(text_at(empty, 0x41), "a");
}

}  // namespace
}  // namespace korvelin::pdf::native
