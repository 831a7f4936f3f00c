/*
 * Writes small PDF font dictionaries as text, has load_font turn each into a Font, and checks the
 * texts, widths and codes that decode_glyphs then reads from given bytes. The large table covers
 * most rules of decoding. The shorter tests after it look at one part each: the glyph-name
 * mapping, descriptor metrics, references, number precision and broken entries. Each dictionary is
 * parsed through a PdfObjects, which must first be given any streams or indirect objects the
 * dictionary names, since their references are pasted into its text. The last test fills a Font by
 * hand instead and compares glyph_count with the length of what decode_glyphs returns.
 */
#include "pdf/native/font.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/pdf_objects.hpp"

namespace korvelin::pdf::native::font {
namespace {

using korvelin::testing::PdfObjects;

// A ToUnicode map as producers write it, around the given sections.
std::string cmap(const std::string& sections) {
    // Declares no code space of its own, so a case that needs one puts the block into `sections`.
    // The cases that leave it out show that their mappings are read without it.
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n" +
           sections + "\nendcmap\nCMapName currentdict /CMapResource defineresource pop\nend\nend\n";
}

// Ends with a newline so that a bfchar or bfrange block can be appended to it directly.
const std::string kTwoByteSpace = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";

// One glyph as decode_glyphs should return it, in the order of the codes in the string.
struct Expected {
    std::string text;
    // Compared with no tolerance, so the table uses only widths that single precision holds
    // exactly, such as 333.5.
    double width;
    // Bytes the code took up in the shown string, not bytes of text: 0x80 read as the euro sign
    // has length 1 though its UTF-8 text is three bytes. The lengths of a case add up to the size
    // of its `bytes`.
    std::size_t length;
    // The code's bytes with the first as the highest: 04 10 gives 0x0410.
    std::uint32_t code;
};

// A font, the bytes shown with it, and all the glyphs they should give. A glyph too many fails a
// case just as a missing one does.
struct FontCase {
    const char* name;
    std::string font;  // "$cmap" stands for a ToUnicode stream holding `cmap`
    std::string cmap;
    std::string bytes;
    std::vector<Expected> glyphs;
    // Has a default so that cases may leave it out. Two set it: one to a real filter, the other to
    // a name no decoder has, where the map must still be read from the bytes as stored.
    std::string filter = {};
};

// The stream has to be added before the text is parsed, because what `stream` returns takes the
// place of the five characters "$cmap". Only the first "$cmap" is replaced, and a font without one
// adds no stream, so its `cmap` goes unused.
Font load(PdfObjects& objects, const FontCase& c) {
    std::string text = c.font;
    if (auto at = text.find("$cmap"); at != std::string::npos) text.replace(at, 5, objects.stream(c.cmap, c.filter));
    return load_font(objects.parse(text));
}

// Strings that hold zero bytes are built with an explicit length, since a plain literal would end
// at the first zero. In the width lists, /W [10 [500 600] 20 25 700 30] gives 500 to code 10, 600
// to 11 and 700 to 20 through 25; 12, 26 and 30 keep the default 1000. In [5 (x) 300 7 [450 (y)] 9
// 8 100] the string (y) is no width, so 8 keeps the DW of 400, and the range from 9 down to 8
// covers nothing.
TEST(PdfFont, EdgeCases) {
    // Range destinations grow by the code's distance from the start: from <0000> to <0041>, code
    // 0x19 gives 0x5A, "Z", and 0xFFFF gives U+10040. <DBFFDFFE> is U+10FFFE, so the third code
    // would need U+110000 and gets the unchanged U+10FFFE instead. With mixed code spaces, 01 02
    // is one code because 0102 has text and 01 has none; 01 03 splits because 0103 has none; 41 42
    // splits because 41 has text of its own, though 4142 is mapped too.
    const std::vector<FontCase> cases = {
        {.name = "simple font without maps reads Windows-1252, with the C1 holes",
         .font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", .cmap = "",
         .bytes = "\x41\x80\x81\xE9\x8D\x9F",
         .glyphs = {{.text = "A", .width = 0, .length = 1, .code = 0x41},
                    {.text = "\u20AC", .width = 0, .length = 1, .code = 0x80},
                    {.text = "\u0081", .width = 0, .length = 1, .code = 0x81},
                    {.text = "\u00E9", .width = 0, .length = 1, .code = 0xE9},
                    {.text = "\u008D", .width = 0, .length = 1, .code = 0x8D},
                    {.text = "\u0178", .width = 0, .length = 1, .code = 0x9F}}},
        {.name = "Type0 without ToUnicode: U+FFFD for two-byte codes, a trailing byte in Windows-1252",
         .font = "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>",
         .cmap = "", .bytes = std::string("\x04\x10\x00\x41\x80", 5),
         .glyphs = {{.text = "\uFFFD", .width = 1000, .length = 2, .code = 0x0410},
                    {.text = "\uFFFD", .width = 1000, .length = 2, .code = 0x0041},
                    {.text = "\u20AC", .width = 1000, .length = 1, .code = 0x80}}},
        {.name = "Differences by glyph name; a name without text falls back to the byte",
         .font = "<< /Subtype /Type1 /Encoding << /Differences [32 /space /uni0410 /afii10017 /A /foo /u1F600] >> >>",
         .cmap = "", .bytes = "\x20\x21\x22\x23\x24\x25",
         .glyphs = {{.text = " ", .width = 0, .length = 1, .code = 32},
                    {.text = "\u0410", .width = 0, .length = 1, .code = 33},
                    {.text = "\u0410", .width = 0, .length = 1, .code = 34},
                    {.text = "A", .width = 0, .length = 1, .code = 35},
                    {.text = "$", .width = 0, .length = 1, .code = 36},
                    {.text = "\u1F60", .width = 0, .length = 1, .code = 37}}},
        {.name = "afii outside the table or followed by a letter gives no text",
         .font = "<< /Subtype /TrueType /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                 "/Differences [65 /afii10145 /afiiB /afii+10097 /afii61352 200 /afii10023] >> >>",
         .cmap = "", .bytes = "\x41\x42\x43\x44\xC8",
         .glyphs = {{.text = "A", .width = 0, .length = 1, .code = 0x41},
                    {.text = "B", .width = 0, .length = 1, .code = 0x42},
                    {.text = "\u044F", .width = 0, .length = 1, .code = 0x43},
                    {.text = "\u2116", .width = 0, .length = 1, .code = 0x44},
                    {.text = "\u0401", .width = 0, .length = 1, .code = 0xC8}}},
        {.name = "a ToUnicode entry replaces the text of the differences",
         .font = "<< /Subtype /Type1 /Encoding << /Differences [65 /B /C] >> /ToUnicode $cmap >>",
         .cmap = cmap("1 beginbfchar\n<41> <0430>\nendbfchar"), .bytes = "\x41\x42",
         .glyphs = {{.text = "\u0430", .width = 0, .length = 1, .code = 0x41},
                    {.text = "C", .width = 0, .length = 1, .code = 0x42}}},
        {.name = "W: a list from a code, a range with one width, a lone code at the end ignored",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< /Subtype /CIDFontType0 /W [10 [500 600] 20 25 700 30] >>] >>",
         .cmap = "", .bytes = std::string("\x00\x0A\x00\x0B\x00\x0C\x00\x14\x00\x19\x00\x1A\x00\x1E", 14),
         .glyphs = {{.text = "\uFFFD", .width = 500, .length = 2, .code = 10},
                    {.text = "\uFFFD", .width = 600, .length = 2, .code = 11},
                    {.text = "\uFFFD", .width = 1000, .length = 2, .code = 12},
                    {.text = "\uFFFD", .width = 700, .length = 2, .code = 20},
                    {.text = "\uFFFD", .width = 700, .length = 2, .code = 25},
                    {.text = "\uFFFD", .width = 1000, .length = 2, .code = 26},
                    {.text = "\uFFFD", .width = 1000, .length = 2, .code = 30}}},
        {.name = "W: a number, a string and a width give one code; the walk goes on",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< /DW 400 /W [5 (x) 300 7 [450 (y)] 9 8 100] >>] >>",
         .cmap = "", .bytes = std::string("\x00\x05\x00\x06\x00\x07\x00\x08\x00\x09", 10),
         .glyphs = {{.text = "\uFFFD", .width = 300, .length = 2, .code = 5},
                    {.text = "\uFFFD", .width = 400, .length = 2, .code = 6},
                    {.text = "\uFFFD", .width = 450, .length = 2, .code = 7},
                    {.text = "\uFFFD", .width = 400, .length = 2, .code = 8},
                    {.text = "\uFFFD", .width = 400, .length = 2, .code = 9}}},
        {.name = "FirstChar and Widths; a width that is no number counts 0, a code past the list MissingWidth",
         .font = "<< /Subtype /TrueType /FirstChar 32 /Widths [250 333.5 /x] /FontDescriptor << /MissingWidth 111 >> >>",
         .cmap = "", .bytes = "\x20\x21\x22\x23",
         .glyphs = {{.text = " ", .width = 250, .length = 1, .code = 32},
                    {.text = "!", .width = 333.5, .length = 1, .code = 33},
                    {.text = "\"", .width = 0, .length = 1, .code = 34},
                    {.text = "#", .width = 111, .length = 1, .code = 35}}},
        {.name = "MissingWidth does not apply to a Type0 font with a DW",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< /DW 500 /FontDescriptor << /MissingWidth 250 >> >>] >>",
         .cmap = "", .bytes = std::string("\x00\x01", 2),
         .glyphs = {{.text = "\uFFFD", .width = 500, .length = 2, .code = 1}}},
        {.name = "a range whose end lies below its start maps nothing",
         .font = "<< /Subtype /Type1 /ToUnicode $cmap >>", .cmap = cmap("1 beginbfrange\n<20> <1F> <0041>\nendbfrange"),
         .bytes = "\x20", .glyphs = {{.text = " ", .width = 0, .length = 1, .code = 0x20}}},
        {.name = "a range over all two-byte codes increments its destination",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< /DW 1000 >>] /ToUnicode $cmap >>",
         .cmap = cmap(kTwoByteSpace + "1 beginbfrange\n<0000> <FFFF> <0041>\nendbfrange"),
         .bytes = std::string("\x00\x00\x00\x01\x00\x19\xFF\xFF", 8),
         .glyphs = {{.text = "A", .width = 1000, .length = 2, .code = 0},
                    {.text = "B", .width = 1000, .length = 2, .code = 1},
                    {.text = "Z", .width = 1000, .length = 2, .code = 0x19},
                    {.text = "\U00010040", .width = 1000, .length = 2, .code = 0xFFFF}}},
        {.name = "a surrogate-pair destination increments the character it encodes",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap(kTwoByteSpace + "1 beginbfrange\n<0010> <0012> <D835DC00>\nendbfrange"),
         .bytes = std::string("\x00\x10\x00\x12", 4),
         .glyphs = {{.text = "\U0001D400", .width = 1000, .length = 2, .code = 0x10},
                    {.text = "\U0001D402", .width = 1000, .length = 2, .code = 0x12}}},
        {.name = "an increment past U+10FFFF or into surrogates leaves the last character unchanged",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap("2 beginbfrange\n<0001> <0003> <DBFFDFFE>\n<0100> <0101> <0041D7FF>\nendbfrange"),
         .bytes = std::string("\x00\x01\x00\x02\x00\x03\x01\x01", 8),
         .glyphs = {{.text = "\U0010FFFE", .width = 1000, .length = 2, .code = 1},
                    {.text = "\U0010FFFF", .width = 1000, .length = 2, .code = 2},
                    {.text = "\U0010FFFE", .width = 1000, .length = 2, .code = 3},
                    {.text = "A\uD7FF", .width = 1000, .length = 2, .code = 0x101}}},
        {.name = "array form of a range, later mappings win",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap("1 beginbfrange\n<0005> <0005> [<0061> <0062> <00630064>]\nendbfrange\n"
                 "1 beginbfchar\n<0006> <0058>\nendbfchar"),
         .bytes = std::string("\x00\x05\x00\x06\x00\x07", 6),
         .glyphs = {{.text = "a", .width = 1000, .length = 2, .code = 5},
                    {.text = "X", .width = 1000, .length = 2, .code = 6},
                    {.text = "cd", .width = 1000, .length = 2, .code = 7}}},
        {.name = "one- and two-byte code spaces: two bytes only where that code has text and the byte has none",
         .font = "<< /Subtype /Type1 /ToUnicode $cmap >>",
         .cmap = cmap("2 begincodespacerange\n<0000> <FFFF>\n<00> <FF>\nendcodespacerange\n"
                 "3 beginbfchar\n<0102> <0416>\n<41> <0061>\n<4142> <0417>\nendbfchar"),
         .bytes = "\x01\x02\x01\x03\x41\x42",
         .glyphs = {{.text = "\u0416", .width = 0, .length = 2, .code = 0x0102},
                    {.text = "\x01", .width = 0, .length = 1, .code = 1},
                    {.text = "\x03", .width = 0, .length = 1, .code = 3},
                    {.text = "a", .width = 0, .length = 1, .code = 0x41},
                    {.text = "B", .width = 0, .length = 1, .code = 0x42}}},
        {.name = "a Type0 font reads two-byte codes whatever its code space says",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n1 beginbfchar\n<0041> <0044>\nendbfchar"),
         .bytes = std::string("\x00\x41", 2), .glyphs = {{.text = "D", .width = 1000, .length = 2, .code = 0x41}}},
        {.name = "a compressed ToUnicode stream is decoded",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap(kTwoByteSpace + "1 beginbfchar\n<0003> <0020>\nendbfchar"), .bytes = std::string("\x00\x03", 2),
         .glyphs = {{.text = " ", .width = 1000, .length = 2, .code = 3}}, .filter = "/FlateDecode"},
        {.name = "a ToUnicode stream that cannot be decoded is read as stored",
         .font = "<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode $cmap >>",
         .cmap = cmap(kTwoByteSpace + "1 beginbfchar\n<0003> <0021>\nendbfchar"), .bytes = std::string("\x00\x03", 2),
         .glyphs = {{.text = "!", .width = 1000, .length = 2, .code = 3}}, .filter = "/NoSuchDecode"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so no object of one case can be reached from the next.
        PdfObjects objects;
        const Font font = load(objects, c);
        const std::vector<Glyph> glyphs = decode_glyphs(font, c.bytes);
        // Must stop here on a mismatch, as the loop indexes both lists by the same i. It leaves
        // the whole test, so the cases after a wrong count do not run.
        ASSERT_EQ(glyphs.size(), c.glyphs.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(glyphs[i].text, c.glyphs[i].text);
            EXPECT_EQ(glyphs[i].width, c.glyphs[i].width);
            EXPECT_EQ(glyphs[i].code_length, c.glyphs[i].length);
            EXPECT_EQ(glyphs[i].code, c.glyphs[i].code);
        }
    }
}

// mapped_text reports only what the font itself maps, without the fallback to the byte that
// decode_glyphs adds. A name without text still takes up its code: from 32, /space is 32, /foo is
// 33 and /A is 34, not 33.
TEST(PdfFont, DifferencesNameWithoutTextMapsNothing) {
    PdfObjects objects;
    const Font font =
        load_font(objects.parse("<< /Subtype /Type1 /Encoding << /Differences [32 /space /foo /A] >> >>"));
    EXPECT_EQ(mapped_text(font, 32), " ");
    EXPECT_EQ(mapped_text(font, 33), std::nullopt);
    EXPECT_EQ(mapped_text(font, 34), "A");
}

// The defaults are 800 and -200. An ascent of 0 and a descent above the baseline are refused, and
// so are values that are not numbers; the middle row shows that plausible values, fractions
// included, do get through.
TEST(PdfFont, DescriptorMetricsKeepDefaultsForImpossibleValues) {
    struct Row {
        const char* descriptor;
        double ascent;
        double descent;
    };
    const Row rows[] = {
        {.descriptor = "<< /Ascent 0 /Descent 150 >>", .ascent = 800, .descent = -200},
        {.descriptor = "<< /Ascent 716 /Descent -212.5 >>", .ascent = 716, .descent = -212.5},
        {.descriptor = "<< /Ascent /x /Descent (y) >>", .ascent = 800, .descent = -200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.descriptor);
        PdfObjects objects;
        const Font font = load_font(
            objects.parse(std::string("<< /Subtype /TrueType /FontDescriptor ") + row.descriptor + " >>"));
        EXPECT_EQ(font.ascent, row.ascent);
        EXPECT_EQ(font.descent, row.descent);
    }
}

// The font's own descriptor says 900, so an ascent of 700 can only come from the descendant. The
// own descriptor gives no descent, which makes -100 the descendant's as well.
TEST(PdfFont, DescendantDescriptorReplacesTheFontsOwn) {
    PdfObjects objects;
    const std::string own = objects.indirect("<< /Ascent 900 >>");
    const std::string descendant = objects.indirect("<< /FontDescriptor << /Ascent 700 /Descent -100 >> >>");
    const Font font = load_font(objects.parse("<< /Subtype /Type0 /FontDescriptor " + own +
                                              " /DescendantFonts [" + descendant + "] >>"));
    EXPECT_EQ(font.ascent, 700);
    EXPECT_EQ(font.descent, -100);
}

// References are followed at each place one may stand: the first code, the width list, a single
// width inside that list, and the encoding.
TEST(PdfFont, EntriesFollowReferences) {
    PdfObjects objects;
    // The inner object is added first, as its reference is part of the outer array's text.
    const std::string widths = objects.indirect("[500 " + objects.indirect("600") + "]");
    const std::string encoding = objects.indirect("<< /Differences [65 /uni0416] >>");
    const Font font = load_font(objects.parse("<< /Subtype /Type1 /FirstChar " + objects.indirect("65") +
                                              " /Widths " + widths + " /Encoding " + encoding + " >>"));
    // FirstChar is 65, so "A" takes the first width, 500, and "B" the second, 600, which lies
    // behind a reference of its own.
    const std::vector<Glyph> glyphs = decode_glyphs(font, "AB");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].text, "\u0416");
    EXPECT_EQ(glyphs[0].width, 500);
    EXPECT_EQ(glyphs[1].width, 600);
}

// 0.1 and 612.3 have no exact binary form, so the nearest float widened to double differs from the
// nearest double, and expecting a plain 0.1 would fail. 4294967296 is 2^32: a float holds it
// exactly, while a 32-bit integer would not.
TEST(PdfFont, RealsAreReadAsSingleFloats) {
    PdfObjects objects;
    const Font font = load_font(objects.parse("<< /Subtype /Type1 /FirstChar 0 /Widths [0.1 612.3 4294967296] >>"));
    EXPECT_EQ(code_width(font, 0), static_cast<double>(0.1f));
    EXPECT_EQ(code_width(font, 1), static_cast<double>(612.3f));
    EXPECT_EQ(code_width(font, 2), 4294967296.0);
}

// Nothing here may make loading fail: a wrong or absent entry counts as not given, and the font
// still decodes.
TEST(PdfFont, BrokenEntriesLeaveDefaults) {
    // In turn: no entries at all, a Type0 font with an empty descendant list, one whose list is a
    // number, entries of the wrong type throughout, and references to an object this test never
    // adds.
    const char* fonts[] = {
        "<< >>",
        "<< /Subtype /Type0 /DescendantFonts [] >>",
        "<< /Subtype /Type0 /DescendantFonts 7 >>",
        "<< /Subtype /Type1 /Widths 5 /Encoding /WinAnsiEncoding /ToUnicode (text) /FontDescriptor [] >>",
        "<< /Subtype /Type1 /ToUnicode 99 0 R /FirstChar 99 0 R >>",
    };
    for (const char* text : fonts) {
        SCOPED_TRACE(text);
        PdfObjects objects;
        const Font font = load_font(objects.parse(text));
        EXPECT_TRUE(font.widths.empty());
        EXPECT_TRUE(font.to_unicode.empty());
        EXPECT_EQ(font.ascent, 800);
        EXPECT_EQ(font.descent, -200);
        const std::vector<Glyph> glyphs = decode_glyphs(font, "a");
        // back() on an empty vector is undefined, so an empty result has to end the test first.
        ASSERT_FALSE(glyphs.empty());
        // Holds for the Type0 fonts too: they read two-byte codes, but a single byte left at the
        // end is read as Windows-1252.
        EXPECT_EQ(glyphs.back().text, "a");
    }
}

// Names are matched with regard to case, so "space" has text and "Space" has none. After "uni" or
// "u" exactly four hex digits count: "u1F600" gives U+1F60 and "uni41" is too short. Surrogates
// give no text. A name of one character stands for itself, and that is a character and not a byte,
// as U+0416 shows.
TEST(PdfFontGlyphNames, NameRules) {
    struct Row {
        const char* name;
        // nullopt when the name gives no text; for a code in Differences, decoding then falls back
        // to the byte.
        std::optional<std::string> text;
    };
    // The afii numbers do not run in step with Unicode: 10023 is U+0401, set in among the
    // capitals. So 10049 lies 32 past 10017, but U+042F only 31 past U+0410. "afii99999999999" has
    // a number too large for 32 bits and must come out as no text, not wrap round to some valid
    // entry.
    const Row rows[] = {
        {"uni0410", "\u0410"},      {"uni04100", "\u0410"},     {"u0041", "A"},
        {"u1F600", "\u1F60"},       {"uniD835", std::nullopt},  {"uDFFF", std::nullopt},
        {"uni41", std::nullopt},    {"uniXYZW", std::nullopt},  {"u", "u"},
        {"afii10017", "\u0410"},    {"afii10023", "\u0401"},    {"afii10049", "\u042F"},
        {"afii10071", "\u0451"},    {"afii10097", "\u044F"},    {"afii61352", "\u2116"},
        {"afii10145", std::nullopt}, {"afiiB", std::nullopt},   {"afii", std::nullopt},
        {"afii99999999999", std::nullopt}, {"A", "A"},          {"\u0416", "\u0416"},
        {"minus", "-"},             {"hyphen", "-"},            {"quotedblright", "\u201D"},
        {"guillemotleft", "\u00AB"}, {"emdash", "\u2014"},      {"at", "@"},
        {"space", " "},             {"Space", std::nullopt},    {"foo", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(glyph_name_text(row.name), row.text);
    }
}

// The glyph count a shown string is charged before it is decoded is the count decoding
// gives, for every choice of code lengths (a zero length and codes longer than four
// bytes among them) and wherever mapped codes decide the length.
TEST(PdfFontDecoding, GlyphCountIsTheDecodedCount) {
    // The empty set stands for a font that declares no code space.
    const std::vector<std::vector<std::size_t>> length_sets = {{}, {0}, {1}, {2}, {5}, {1, 2}, {0, 2}, {1, 3, 4}, {2, 6}};
    // A fixed seed, so each run tries the same strings and a failure can be repeated.
    std::mt19937 random(11);
    for (const auto& lengths : length_sets) {
        // Filled by hand rather than loaded, so that the code lengths can be set to any mixture
        // directly.
        Font font;
        font.code_lengths = lengths;
        // The table is keyed by the number alone, with no length, so 0x00u and 0x0000u are one
        // key.
        for (std::uint32_t code : {0x41u, 0x4142u, 0x414243u, 0x00u, 0x0000u, 0x41424344u}) {
            // Before "::" only namespaces and types are looked up, so `cmap` here is the namespace
            // and not the function defined above.
            font.to_unicode.assign(code, cmap::MappedText{"x", 0, false});
        }
        // Called once the last code is assigned and before anything is decoded; the rounds below
        // add nothing to the table.
        font.to_unicode.freeze();
        for (int round = 0; round < 300; ++round) {
            std::string bytes;
            // From 0 to 11 bytes, so empty strings and strings that end in the middle of a code
            // can both come up.
            const int n = static_cast<int>(random() % 12);
            // The literal is indexed as an array, so the zero byte inside it is one of the four
            // choices and the terminator is left out by % 4. These bytes make up mapped codes such
            // as 41, 4142 and 414243 as well as many unmapped ones, so both outcomes of a lookup
            // get tried.
            for (int k = 0; k < n; ++k) bytes.push_back("AB\0C"[random() % 4]);
            EXPECT_EQ(glyph_count(font, bytes), decode_glyphs(font, bytes).size()) << lengths.size() << " " << bytes;
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::native::font
