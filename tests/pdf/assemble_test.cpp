/*
 * Checks how assemble_lines turns a sequence of positioned text runs and breaks into lines of
 * text. Most rules are covered by one table of cases, each giving the runs, an optional band and
 * the exact lines expected, compared in order by a single loop. The remaining tests cover how long
 * a pending break lasts, how a tall run widens the allowed gap, and how white space is squeezed,
 * the last with random texts checked against the unicode helpers. Input order matters throughout,
 * since a run can extend only the latest line.
 */
#include "pdf/assemble.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/unicode.hpp"

namespace korvelin::pdf::assemble {
namespace {

// A glyph box: width 6 and height 10 unless told otherwise.
RunItem glyph(std::string text, double x0, double y0 = 0, double width = 6, double height = 10) {
    // y0 is the bottom edge, so a glyph with the default height at y0 = 0 has its top at 10, which
    // is the y that most cases expect.
    return Text{std::move(text), x0, x0 + width, y0, y0 + height};
}

struct Expected {
    std::string text;
    // The leftmost edge of the line, not the start of its first run: with c at 200 and then d at
    // 196, the line "cd" has x 196.
    double x;
    // The highest top edge among the line's runs.
    double y;
};

struct AssemblyCase {
    const char* name;
    std::vector<RunItem> runs;
    std::vector<Expected> lines;
    // Without a band no run is filtered out by position, so cases that don't test filtering leave
    // this unset.
    std::optional<Band> band = std::nullopt;
};

TEST(LineAssembly, Cases) {
    // Two cases need their sums. The over-wide W at 0 counts as ending at 1.2 * 10 = 12, not 40,
    // so x at 20 leaves a gap of 8 and joins; after the W at 100 the end is 112, and y at 123
    // leaves 11, more than the height, so it starts a line. In the first band case A spans 290 to
    // 320 but counts as ending at 302, exactly where C starts, so the space in "A C" can come only
    // from the dropped B, whose middle is 340.
    const std::vector<AssemblyCase> cases = {
        {.name = "a gap of 1 on height 10 joins without a space", .runs = {glyph("a", 0), glyph("b", 7)},
         .lines = {{.text = "ab", .x = 0, .y = 10}}},
        {.name = "a gap of 2 joins with a space", .runs = {glyph("a", 0), glyph("b", 8)},
         .lines = {{.text = "a b", .x = 0, .y = 10}}},
        {.name = "a gap of 11 starts a new line", .runs = {glyph("a", 0), glyph("b", 17)},
         .lines = {{.text = "a", .x = 0, .y = 10}, {.text = "b", .x = 17, .y = 10}}},
        {.name = "a gap of exactly the height still joins", .runs = {glyph("a", 0), glyph("b", 16)},
         .lines = {{.text = "a b", .x = 0, .y = 10}}},
        {.name = "shifted up by 6: overlap 4 is under half the height", .runs = {glyph("a", 0), glyph("b", 6, 6)},
         .lines = {{.text = "a", .x = 0, .y = 10}, {.text = "b", .x = 6, .y = 16}}},
        {.name = "shifted up by 4: overlap 6 joins; the line's top is its highest run",
         .runs = {glyph("a", 0), glyph("b", 6, 4)}, .lines = {{.text = "ab", .x = 0, .y = 14}}},
        {.name = "shifted down by 6 starts a new line", .runs = {glyph("a", 0), glyph("b", 6, -6)},
         .lines = {{.text = "a", .x = 0, .y = 10}, {.text = "b", .x = 6, .y = 4}}},
        {.name = "an over-wide glyph is measured from 1.2 of its height",
         .runs = {glyph("W", 0, 0, 40), glyph("x", 20), glyph("W", 100, 0, 40), glyph("y", 123)},
         .lines = {{.text = "W x", .x = 0, .y = 10},
                   {.text = "W", .x = 100, .y = 10},
                   {.text = "y", .x = 123, .y = 10}}},
        {.name = "drawn 6 units backwards starts a new line, 4 units joins",
         .runs = {glyph("a", 100), glyph("b", 94), glyph("c", 200), glyph("d", 196)},
         .lines = {{.text = "a", .x = 100, .y = 10},
                   {.text = "b", .x = 94, .y = 10},
                   {.text = "cd", .x = 196, .y = 10}}},
        {.name = "a break between touching runs gives a space",
         .runs = {glyph("a", 0), Break{}, glyph("b", 6), glyph("c", 12)}, .lines = {{.text = "a bc", .x = 0, .y = 10}}},
        {.name = "only the most recent line is extended", .runs = {glyph("a", 0), glyph("b", 100), glyph("c", 7)},
         .lines = {{.text = "a", .x = 0, .y = 10}, {.text = "b", .x = 100, .y = 10}, {.text = "c", .x = 7, .y = 10}}},
        {.name = "runs without height or with x0 > x1 are dropped and keep no break",
         .runs = {glyph("a", 0), glyph("x", 3, 0, 6, 0), Text{"y", 7, 5, 0, 10}, glyph("b", 7)},
         .lines = {{.text = "ab", .x = 0, .y = 10}}},
        {.name = "zero-width runs take part like any other",
         .runs = {glyph("e", 0), glyph("\u0301", 6, 0, 0), glyph("f", 7)},
         .lines = {{.text = "e\u0301f", .x = 0, .y = 10}}},
        {.name = "lines of white space only are dropped",
         .runs = {glyph(" ", 0), glyph("\u00A0", 50), glyph("a", 100), glyph("  ", 200)},
         .lines = {{.text = "a", .x = 100, .y = 10}}},
        {.name = "spaces inside mapped texts are squeezed to one",
         .runs = {glyph("a  ", 0), glyph("b", 8), glyph("\t", 14), Break{}, glyph(" c", 21)},
         .lines = {{.text = "a b c", .x = 0, .y = 10}}},
        {.name = "band (300, 335): the middle decides, a dropped run leaves a pending space",
         .runs = {glyph("A", 290, 0, 30), glyph("B", 330, 0, 20), glyph("C", 302)},
         .lines = {{.text = "A C", .x = 290, .y = 10}}, .band = Band{300, 335}},
        {.name = "band: a run whose middle equals a bound stays", .runs = {glyph("a", 297), glyph("b", 332)},
         .lines = {{.text = "a", .x = 297, .y = 10}, {.text = "b", .x = 332, .y = 10}}, .band = Band{300, 335}},
        {.name = "band: runs outside on both sides are dropped",
         .runs = {glyph("a", 290), glyph("b", 310), glyph("c", 340)}, .lines = {{.text = "b", .x = 310, .y = 10}},
         .band = Band{300, 335}},
        {.name = "an empty run list gives no lines", .runs = {}, .lines = {}},
        {.name = "breaks alone give no lines", .runs = {Break{}, Break{}}, .lines = {}},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Line> lines = assemble_lines(c.runs, c.band);
        // The count must match before the loop below indexes both lists. A mismatch ends the whole
        // test, so later cases do not run.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].text, c.lines[i].text);
            // Exact comparison of doubles works here because the coordinates are small whole
            // numbers.
            EXPECT_EQ(lines[i].x, c.lines[i].x);
            EXPECT_EQ(lines[i].y, c.lines[i].y);
        }
    }
}

TEST(LineAssembly, PendingBreakClearsAfterTheNextRun) {
    const std::vector<Line> lines =
        assemble_lines({glyph("a", 0), Break{}, glyph("b", 6), glyph("c", 12), Break{}}, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    // The first break puts a space before b and is then used up, so c, which touches b, gets none.
    // The last break has no run after it and leaves no space at the end.
    EXPECT_EQ(lines[0].text, "a bc");
}

TEST(LineAssembly, TallestRunSetsTheGapAllowance) {
    // A tall run earlier on the line lets a later small run join across a wider gap.
    const std::vector<Line> lines =
        assemble_lines({glyph("T", 0, 0, 6, 30), glyph("a", 6), glyph("b", 32)}, std::nullopt);
    // The gap from the end of a at 12 to b at 32 is 20, twice the height of either small run. It
    // is allowed because T, 30 high, is already on the line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Ta b");
    EXPECT_EQ(lines[0].y, 30);
}

// A line's finished text is its text with white space squeezed, however the white space
// is written (every White_Space character, doubled spaces, spaces at the ends, broken
// UTF-8 around them); a text of white space alone gives no line.
TEST(LineAssembly, FinishedTextIsTheSqueezedText) {
    // Pieces can form a new character where they meet: "\xC2" followed by "\xA0" is a no-break
    // space, and "\xE3\x80" followed by "\x80" is U+3000. U+200B and U+2010 are there as
    // characters that are not White_Space and must be kept.
    const std::vector<std::string> pieces = {
        "a", "Я", "₽", "—", "«", " ", "  ", "\t", "\n", "\r", "\v", "\f", "\u0085", "\u00A0", "\u1680",
        "\u2000", "\u2007", "\u200A", "\u200B", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\u2010",
        "\xC2", "\xE2\x80", "\xE1\x9A", "\xE3\x80", "\x80", "\xA0", "\xE0\xC2\xA0", "1,00"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(77);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Between 0 and 5 pieces; 0 gives an empty text, which must produce no line.
        const int count = static_cast<int>(random() % 6);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        // A single run has no neighbour, so neither a gap nor a break can add a space or split the
        // line.
        const std::vector<RunItem> runs = {Text{text, 0, 5, 0, 10}};
        const std::vector<Line> lines = assemble_lines(runs, std::nullopt);
        if (unicode::trim(text).empty()) {
            EXPECT_TRUE(lines.empty()) << unicode::quoted(text);
        } else {
            ASSERT_EQ(lines.size(), 1u) << unicode::quoted(text);
            EXPECT_EQ(lines[0].text, unicode::squeeze_spaces(text)) << unicode::quoted(text);
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::assemble
