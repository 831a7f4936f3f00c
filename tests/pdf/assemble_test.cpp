#include "pdf/assemble.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvelin::pdf::assemble {
namespace {

// A glyph box: width 6 and height 10 unless told otherwise.
RunItem glyph(std::string text, double x0, double y0 = 0, double width = 6, double height = 10) {
    return Text{std::move(text), x0, x0 + width, y0, y0 + height};
}

struct Expected {
    std::string text;
    double x;
    double y;
};

struct AssemblyCase {
    const char* name;
    std::vector<RunItem> runs;
    std::vector<Expected> lines;
    std::optional<Band> band = std::nullopt;
};

TEST(LineAssembly, Cases) {
    const std::vector<AssemblyCase> cases = {
        {"a gap of 1 on height 10 joins without a space", {glyph("a", 0), glyph("b", 7)}, {{"ab", 0, 10}}},
        {"a gap of 2 joins with a space", {glyph("a", 0), glyph("b", 8)}, {{"a b", 0, 10}}},
        {"a gap of 11 starts a new line", {glyph("a", 0), glyph("b", 17)}, {{"a", 0, 10}, {"b", 17, 10}}},
        {"a gap of exactly the height still joins", {glyph("a", 0), glyph("b", 16)}, {{"a b", 0, 10}}},
        {"shifted up by 6: overlap 4 is under half the height",
         {glyph("a", 0), glyph("b", 6, 6)}, {{"a", 0, 10}, {"b", 6, 16}}},
        {"shifted up by 4: overlap 6 joins; the line's top is its highest run",
         {glyph("a", 0), glyph("b", 6, 4)}, {{"ab", 0, 14}}},
        {"shifted down by 6 starts a new line", {glyph("a", 0), glyph("b", 6, -6)}, {{"a", 0, 10}, {"b", 6, 4}}},
        {"an over-wide glyph is measured from 1.2 of its height",
         {glyph("W", 0, 0, 40), glyph("x", 20), glyph("W", 100, 0, 40), glyph("y", 123)},
         {{"W x", 0, 10}, {"W", 100, 10}, {"y", 123, 10}}},
        {"drawn 6 units backwards starts a new line, 4 units joins",
         {glyph("a", 100), glyph("b", 94), glyph("c", 200), glyph("d", 196)},
         {{"a", 100, 10}, {"b", 94, 10}, {"cd", 196, 10}}},
        {"a break between touching runs gives a space",
         {glyph("a", 0), Break{}, glyph("b", 6), glyph("c", 12)}, {{"a bc", 0, 10}}},
        {"only the most recent line is extended",
         {glyph("a", 0), glyph("b", 100), glyph("c", 7)}, {{"a", 0, 10}, {"b", 100, 10}, {"c", 7, 10}}},
        {"runs without height or with x0 > x1 are dropped and keep no break",
         {glyph("a", 0), glyph("x", 3, 0, 6, 0), Text{"y", 7, 5, 0, 10}, glyph("b", 7)}, {{"ab", 0, 10}}},
        {"zero-width runs take part like any other",
         {glyph("e", 0), glyph("\u0301", 6, 0, 0), glyph("f", 7)}, {{"e\u0301f", 0, 10}}},
        {"lines of white space only are dropped",
         {glyph(" ", 0), glyph("\u00A0", 50), glyph("a", 100), glyph("  ", 200)}, {{"a", 100, 10}}},
        {"spaces inside mapped texts are squeezed to one",
         {glyph("a  ", 0), glyph("b", 8), glyph("\t", 14), Break{}, glyph(" c", 21)}, {{"a b c", 0, 10}}},
        {"band (300, 335): the middle decides, a dropped run leaves a pending space",
         {glyph("A", 290, 0, 30), glyph("B", 330, 0, 20), glyph("C", 302)}, {{"A C", 290, 10}}, Band{300, 335}},
        {"band: a run whose middle equals a bound stays",
         {glyph("a", 297), glyph("b", 332)}, {{"a", 297, 10}, {"b", 332, 10}}, Band{300, 335}},
        {"band: runs outside on both sides are dropped",
         {glyph("a", 290), glyph("b", 310), glyph("c", 340)}, {{"b", 310, 10}}, Band{300, 335}},
        {"an empty run list gives no lines", {}, {}},
        {"breaks alone give no lines", {Break{}, Break{}}, {}},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Line> lines = assemble_lines(c.runs, c.band);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].text, c.lines[i].text);
            EXPECT_EQ(lines[i].x, c.lines[i].x);
            EXPECT_EQ(lines[i].y, c.lines[i].y);
        }
    }
}

TEST(LineAssembly, PendingBreakClearsAfterTheNextRun) {
    const std::vector<Line> lines =
        assemble_lines({glyph("a", 0), Break{}, glyph("b", 6), glyph("c", 12), Break{}}, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "a bc");
}

TEST(LineAssembly, TallestRunSetsTheGapAllowance) {
    // A tall run earlier on the line lets a later small run join across a wider gap.
    const std::vector<Line> lines =
        assemble_lines({glyph("T", 0, 0, 6, 30), glyph("a", 6), glyph("b", 32)}, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Ta b");
    EXPECT_EQ(lines[0].y, 30);
}

}  // namespace
}  // namespace korvelin::pdf::assemble
