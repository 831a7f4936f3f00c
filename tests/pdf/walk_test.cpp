// The page walk and the content interpreter: what a page's content turns into, as glyph
// runs and as ordered, rounded lines.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pdf/native/content.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/walk_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::WalkPdf;

// Writes runs as "A@100-105 | B@108-113": text with its left and right edge, and a bar for a
// break. {:g} keeps six significant digits, so tiny floating-point errors do not reach the
// comparison.
std::string describe(const std::vector<assemble::RunItem>& runs) {
    std::string out;
    for (const auto& item : runs) {
        if (!out.empty()) out += ' ';
        // get_if gives null when the item holds something other than Text, and that is written as
        // a break.
        if (const auto* text = std::get_if<assemble::Text>(&item)) {
            out += ::fmt::format("{}@{:g}-{:g}", text->text, text->x0, text->x1);
        } else {
            out += '|';
        }
    }
    return out;
}

// Writes lines as "p0 (50,708) One; p2 (50,708) Three", with pages counted from 0; no lines give
// an empty string.
std::string describe(const std::vector<TextLine>& lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += "; ";
        out += ::fmt::format("p{} ({:g},{:g}) {}", line.page, line.x, line.y, line.text);
    }
    return out;
}

struct RunCase {
    const char* name;
    std::string content;
    std::string runs;
};

// Numbers in TJ are thousandths of the size taken off the position: after A ends at 105, -300 adds
// 3 and B starts at 108; after C ends at 120, 100 takes 1 off and D starts at 119. Word spacing 3
// widens the space from 5 to 8, so B starts at 113. Under the matrix 2 0 0 2 10 0, x = 100 becomes
// 2 * 100 + 10 = 210 and the width 10.
TEST(PdfWalkInterpreter, ContentGivesGlyphRuns) {
    // Size 10 with the fixture font: every glyph advances 5 units.
    const std::vector<RunCase> cases = {
        {"horizontal scaling 50 halves advances and widths", "BT /F1 10 Tf 50 Tz 100 700 Td (AB) Tj ET",
         "A@100-102.5 B@102.5-105"},
        {"TJ: -300 moves right with a break, -200 without, a positive number moves left",
         "BT /F1 10 Tf 100 700 Td [(A) -300 (B) -200 (C) 100 (D)] TJ ET",
         "A@100-105 | B@108-113 C@115-120 D@119-124"},
        {"word spacing applies to the one-byte code 32", "BT /F1 10 Tf 3 Tw 100 700 Td (A B) Tj ET",
         "A@100-105 | B@113-118"},
        {"word spacing never applies to the two-byte code 0x0020", "BT /F2 10 Tf 3 Tw 100 700 Td <00200041> Tj ET",
         "\uFFFD@100-105 \uFFFD@105-110"},
        {"a no-break space is a break, not text", "BT /F1 10 Tf 100 700 Td (A\\240B) Tj ET", "A@100-105 | B@110-115"},
        {"text before any Tf shows nothing and does not move; Td still moves",
         "BT (X) Tj 100 700 Td /F1 10 Tf (A) Tj ET", "A@100-105"},
        {"a font that cannot be found shows nothing", "BT /F9 10 Tf 100 700 Td (X) Tj /F1 10 Tf (A) Tj ET", "A@100-105"},
        {"Q restores size and scaling but not the text position",
         "BT /F1 10 Tf 100 700 Td q /F1 20 Tf 50 Tz (A) Tj Q (B) Tj ET", "A@100-105 B@105-110"},
        {"Q with an empty stack changes nothing", "Q BT /F1 10 Tf 100 700 Td (A) Tj ET", "A@100-105"},
        {"cm with five numbers leaves the CTM", "1 0 0 1 50 cm BT /F1 10 Tf 100 700 Td (A) Tj ET", "A@100-105"},
        {"Tm with five numbers sets the identity", "BT /F1 10 Tf 1 0 0 1 300 Tm (A) Tj ET", "A@0-5"},
        {"cm moves and scales what follows", "2 0 0 2 10 0 cm BT /F1 10 Tf 100 700 Td (A) Tj ET", "A@210-220"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Document, budget and context are new for each case, so runs and counts from one case
        // cannot reach the next.
        WalkPdf pdf;
        Budget budget;
        PageContext context(budget);
        run_content(context, c.content, pdf.objects.parse(pdf.resources()), Matrix{}, 0);
        EXPECT_EQ(describe(context.runs), c.runs);
    }
}

// The rise of 2 lifts the baseline to 702; the ascent of 800 at size 10 puts the top 8 above it,
// at 710.
TEST(PdfWalkInterpreter, GlyphBoxFromAscentAndDescent) {
    WalkPdf pdf;
    Budget budget;
    PageContext context(budget);
    run_content(context, "BT /F1 10 Tf 2 Ts 100 700 Td (A) Tj ET", pdf.objects.parse(pdf.resources()), Matrix{}, 0);
    // Must hold before runs[0] is read. std::get then throws if that one item is a break instead
    // of text.
    ASSERT_EQ(context.runs.size(), 1u);
    const auto& box = std::get<assemble::Text>(context.runs[0]);
    EXPECT_EQ(box.y0, 700.0);  // baseline 700 raised by 2, descent -200 of size 10
    EXPECT_EQ(box.y1, 710.0);
}

TEST(PdfWalkInterpreter, FormsNestEightLevelsBelowThePage) {
    WalkPdf pdf;
    // Forms without resources of their own use the resources of the content drawing them.
    std::string xobjects;
    for (int k = 1; k <= 9; ++k) {
        std::string content = k < 9 ? ::fmt::format("/X{} Do ", k + 1) : "";
        // The text comes after the call of X9, so H also shows that a form refused for its depth
        // does not end the content that asked for it.
        if (k == 8) content += "BT /F1 10 Tf 100 700 Td (H) Tj ET";
        if (k == 9) content += "BT /F1 10 Tf 200 700 Td (I) Tj ET";
        QPDFObjectHandle form = pdf.objects.pdf.newStream(content);
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        xobjects += ::fmt::format(" /X{} {}", k, testing::PdfObjects::ref(form));
    }
    const std::string resources = "<< /Font << /F1 " + pdf.font + " >> /XObject <<" + xobjects + " >> >>";
    Budget budget;
    PageContext context(budget);
    run_content(context, "/X1 Do", pdf.objects.parse(resources), Matrix{}, 0);
    // X8 runs inside seven forms and shows its text; the X9 it draws would be a ninth level.
    EXPECT_EQ(describe(context.runs), "H@100-105");
}

// A lands at 100 + 7 from the form's matrix + 3 from the page's cm = 110. B starts at 3, not 10,
// so the form's matrix ends with the form while the page's cm stays in force.
TEST(PdfWalkInterpreter, FormStartsFromAFreshStateWithItsMatrix) {
    WalkPdf pdf;
    QPDFObjectHandle bare = pdf.objects.pdf.newStream(std::string("BT 100 700 Td (X) Tj ET"));
    bare.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    QPDFObjectHandle moved = pdf.objects.pdf.newStream(std::string("BT /F1 10 Tf 100 700 Td (A) Tj ET"));
    moved.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    moved.getDict().replaceKey("/Matrix", pdf.objects.parse("[1 0 0 1 7 0]"));
    const std::string resources = "<< /Font << /F1 " + pdf.font + " >> /XObject << /Bare " +
                                  testing::PdfObjects::ref(bare) + " /Moved " + testing::PdfObjects::ref(moved) +
                                  " >> >>";
    Budget budget;
    PageContext context(budget);
    run_content(context, "BT /F1 10 Tf ET /Bare Do 1 0 0 1 3 0 cm /Moved Do BT /F1 10 Tf 0 0 Td (B) Tj ET",
                pdf.objects.parse(resources), Matrix{}, 0);
    // The bare form has no font of its own; the caller's font and size stay after it.
    EXPECT_EQ(describe(context.runs), "A@110-115 B@3-8");
}

// The font stands inside the resources instead of behind a reference, and it is selected twice. B
// starts at 105, where A ended, so the second Tf neither moves the position nor changes the width.
TEST(PdfWalkInterpreter, DirectFontDictionaryGivesTheSameRuns) {
    WalkPdf pdf;
    const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /FontDescriptor << /MissingWidth "
                                  "500 >> >> >> >>";
    Budget budget;
    PageContext context(budget);
    run_content(context, "BT /F1 10 Tf 100 700 Td (A) Tj /F1 10 Tf (B) Tj ET", pdf.objects.parse(resources), Matrix{},
                0);
    EXPECT_EQ(describe(context.runs), "A@100-105 B@105-110");
    // A font written in place leaves no entry in context.fonts, even after two uses.
    EXPECT_TRUE(context.fonts.empty());
}

TEST(PdfWalkInterpreter, BrokenContentGivesNoRunsAtAll) {
    WalkPdf pdf;
    Budget budget;
    PageContext context(budget);
    const auto resources = pdf.objects.parse(pdf.resources());
    // Sound content comes first so that the context already holds a run when the broken pieces
    // arrive; that run must outlive all of them.
    run_content(context, "BT /F1 10 Tf 100 700 Td (A) Tj ET", resources, Matrix{}, 0);
    // The text before the fault is dropped with the rest; what other contents gave stays.
    for (const char* broken : {"BT /F1 10 Tf 100 680 Td (B) Tj ET (unterminated", "BT /F1 10 Tf (B) Tj ] ET",
                               "BT /F1 10 Tf (B) Tj [ (C) ET", "<< /K 1 /L >> BDC BT /F1 10 Tf (B) Tj ET",
                               "BT /F1 10 Tf (B) Tj ) ET", "BT /F1 10 Tf (B) Tj { ET",
                               "BI /W 1 /H 1 ID \x01\x02\x03"}) {
        SCOPED_TRACE(broken);
        // The pieces share one context, so a B left behind by one of them would fail its own check
        // and the checks after it.
        run_content(context, broken, resources, Matrix{}, 0);
        EXPECT_EQ(describe(context.runs), "A@100-105");
    }
}

// Two samples of 8-bit gray are two bytes, here 0x28 and 0x29, the codes of the parentheses: they
// must be passed over as image data. The x in /ActualText is a property of the marked content and
// must not turn up as text.
TEST(PdfWalkInterpreter, InlineImagesAndMarkedContentAreSkipped) {
    WalkPdf pdf;
    Budget budget;
    PageContext context(budget);
    run_content(context,
                "/Span << /MCID 0 /ActualText (x) >> BDC BI /W 2 /H 1 /BPC 8 /CS /G ID \x28\x29 EI EMC "
                "BT /F1 10 Tf 100 700 Td (A) Tj ET",
                pdf.objects.parse(pdf.resources()), Matrix{}, 0);
    EXPECT_EQ(describe(context.runs), "A@100-105");
}

// The position in pages is the page index that the expected lines name.
struct PageCase {
    const char* name;
    std::vector<std::string> pages;  // contents; "" for a page without content
    std::string lines;
};

// The y of a line is its top, 8 above the baseline at size 10. Baselines 692 and 694.5 give tops
// 700 and 702.5, 2.5 apart, so they form one row and x decides. 692 and 695.5 give 700 and 703.5,
// 3.5 apart, so the higher one comes first. An x of 100.25 is an exact tie and goes to the even
// 100.2.
TEST(PdfWalkPages, PagesGiveOrderedRoundedLines) {
    const std::vector<PageCase> cases = {
        {"a document without pages gives no lines", {}, ""},
        {"an empty second page keeps the third page's index",
         {"BT /F1 10 Tf 50 700 Td (One) Tj ET", "", "BT /F1 10 Tf 50 700 Td (Three) Tj ET"},
         "p0 (50,708) One; p2 (50,708) Three"},
        {"lines within 3 units of height are one row, left to right",
         {"BT /F1 10 Tf 1 0 0 1 300 692 Tm (Right) Tj 1 0 0 1 50 694.5 Tm (Left) Tj ET"},
         "p0 (50,702.5) Left; p0 (300,700) Right"},
        {"lines further apart come from the top down whatever their x",
         {"BT /F1 10 Tf 1 0 0 1 50 692 Tm (Low) Tj 1 0 0 1 300 695.5 Tm (High) Tj ET"},
         "p0 (300,703.5) High; p0 (50,700) Low"},
        {"coordinates are rounded to one decimal, ties to even",
         {"BT /F1 10 Tf 1 0 0 1 100.25 92.35 Tm (R) Tj ET"}, "p0 (100.2,100.3) R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkPdf pdf;
        for (const auto& content : c.pages) {
            // An empty string leaves /Contents out of the page altogether; add_page would give the
            // page a stream of no bytes instead.
            if (content.empty()) {
                pdf.add_page_with("", pdf.resources());
            } else {
                pdf.add_page(content);
            }
        }
        // One entry without a band asks for one list over the full width, which front() reads
        // below.
        auto lists = extract_lines_from_bytes(pdf.bytes(), "t.pdf", {std::nullopt});
        ASSERT_TRUE(lists.ok()) << lists.error();
        EXPECT_EQ(describe(lists->front()), c.lines);
    }
}

TEST(PdfWalkPages, FontsSwitchedByNameOnOnePage) {
    // The composite font reads two-byte codes as U+FFFD; the simple one, bytes as Windows-1252.
    WalkPdf pdf;
    // The four bytes <00410042> are two codes in F2 and so give two U+FFFD. After the unknown F3,
    // EF must not be read with F2, still selected until then: it would be one two-byte code and
    // show a U+FFFD at 508.
    pdf.add_page("BT /F1 10 Tf 1 0 0 1 50 700 Tm (AB) Tj /F2 10 Tf 1 0 0 1 50 650 Tm <00410042> Tj "
                 "/F1 10 Tf 1 0 0 1 50 600 Tm (CD) Tj /F2 10 Tf 1 0 0 1 50 550 Tm <0043> Tj /F3 10 Tf "
                 "1 0 0 1 50 500 Tm (EF) Tj /F1 10 Tf 1 0 0 1 50 450 Tm (GH) Tj ET");
    // The second page begins with the composite font, so a font carried over from the end of the
    // first page would show in the result.
    pdf.add_page("BT /F2 10 Tf 1 0 0 1 50 700 Tm <0041> Tj /F1 10 Tf 1 0 0 1 50 650 Tm (IJ) Tj ET");
    auto lists = extract_lines_from_bytes(pdf.bytes(), "t.pdf", {std::nullopt});
    ASSERT_TRUE(lists.ok()) << lists.error();
    // An unknown font name shows nothing.
    EXPECT_EQ(describe(lists->front()),
              "p0 (50,708) AB; p0 (50,658) \uFFFD\uFFFD; p0 (50,608) CD; p0 (50,558) \uFFFD; p0 (50,458) GH; "
              "p1 (50,708) \uFFFD; p1 (50,658) IJ");
}

// Many pages after a first one full of lines: the room the first page promised for
// the rest is not kept once the rest is read.
TEST(PdfWalkPages, DenseFirstPageThenEmptyPagesKeepsNoPromisedRoom) {
    WalkPdf pdf;
    std::string dense = "BT /F1 10 Tf";
    // Baselines run from 790 down to 790 - 7 * 99 = 97. Steps of 7 are more than the 3 units that
    // join a row, so the lines come back in the order of i.
    for (int i = 0; i < 100; ++i) dense += ::fmt::format(" 1 0 0 1 50 {} Tm (L{}) Tj", 790 - 7 * i, i);
    pdf.add_page(dense + " ET");
    // With the first page and the last one this makes 201 pages, so the last has index 200.
    for (int i = 0; i < 199; ++i) pdf.add_page_with("", pdf.resources());
    pdf.add_page("BT /F1 10 Tf 50 700 Td (Last) Tj ET");
    // The texts start at x = 50, so the band from 0 to 10 catches nothing and its list must be
    // empty.
    auto lists = extract_lines_from_bytes(pdf.bytes(), "t.pdf", {std::nullopt, assemble::Band{0, 10}});
    ASSERT_TRUE(lists.ok()) << lists.error();
    const std::vector<TextLine>& lines = lists->front();
    ASSERT_EQ(lines.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].text, ::fmt::format("L{}", i));
    EXPECT_EQ(lines.back().text, "Last");
    EXPECT_EQ(lines.back().page, 200u);
    // At most 202 places for 101 lines. Room for 100 lines on each of 201 pages would be 20100.
    EXPECT_LE(lines.capacity(), 2 * lines.size());
    EXPECT_TRUE((*lists)[1].empty());
}

// A page under a chain of page-tree nodes whose top node alone holds the resources.
std::string page_under_ancestors(int levels_up) {
    WalkPdf pdf;
    QPDFObjectHandle top = pdf.root();
    top.replaceKey("/Resources", pdf.objects.parse(pdf.resources()));
    QPDFObjectHandle node = top;
    // levels_up counts the nodes above the page, the root included, so the loop adds levels_up - 1
    // of them: for 2, one node between root and page.
    for (int level = 1; level < levels_up; ++level) {
        QPDFObjectHandle child = pdf.objects.pdf.makeIndirectObject(
            pdf.objects.parse("<< /Type /Pages /Count 1 >>"));
        child.replaceKey("/Parent", node);
        // Links go both ways, /Parent upwards and /Kids downwards, and /Count stays 1 because a
        // single page hangs below every node.
        node.replaceKey("/Kids", QPDFObjectHandle::newArray({child}));
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        node = child;
    }
    // The empty resources text leaves /Resources out, so the page has to find F1 through its
    // ancestors.
    QPDFObjectHandle page = pdf.add_page_with(pdf.objects.stream("BT /F1 10 Tf 50 700 Td (Inherited) Tj ET"), "");
    // Set before bytes() runs: bytes() hangs pages without a /Parent under the root, and doing
    // that here would replace the chain.
    page.replaceKey("/Parent", node);
    node.replaceKey("/Kids", QPDFObjectHandle::newArray({page}));
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    return pdf.bytes();
}

// With 31 nodes the resources at the top are still found. With 32 they are not: F1 is then unknown
// and its text shows nothing, but the file is still read without an error.
TEST(PdfWalkPages, ResourcesInheritedUpToTheAncestorLimit) {
    for (const auto& [levels, expected] : std::vector<std::pair<int, std::string>>{
             {2, "p0 (50,708) Inherited"}, {31, "p0 (50,708) Inherited"}, {32, ""}}) {
        SCOPED_TRACE(levels);
        auto lists = extract_lines_from_bytes(page_under_ancestors(levels), "t.pdf", {std::nullopt});
        ASSERT_TRUE(lists.ok()) << lists.error();
        EXPECT_EQ(describe(lists->front()), expected);
    }
}

// A band takes a glyph by its middle. C and D have their middles at 382.5 and 387.5, inside 380 to
// 400. The lists come in the order the bands were given, and the entry without a band takes
// everything.
TEST(PdfWalkPages, BandsShareOneWalk) {
    WalkPdf pdf;
    pdf.add_page("BT /F1 10 Tf 1 0 0 1 290 700 Tm (AB) Tj 1 0 0 1 380 700 Tm (CD) Tj ET");
    auto lists = extract_lines_from_bytes(
        pdf.bytes(), "t.pdf", {std::nullopt, assemble::Band{300, 335}, assemble::Band{380, 400}});
    ASSERT_TRUE(lists.ok()) << lists.error();
    ASSERT_EQ(lists->size(), 3u);
    EXPECT_EQ(describe((*lists)[0]), "p0 (290,708) AB; p0 (380,708) CD");
    EXPECT_EQ(describe((*lists)[1]), "");  // the middles 292.5 and 297.5 lie left of 300
    EXPECT_EQ(describe((*lists)[2]), "p0 (380,708) CD");
}

TEST(PdfWalkPages, RoundCoordWritesOneDecimal) {
    EXPECT_EQ(round_coord(100.25), 100.2);
    EXPECT_EQ(round_coord(100.35), 100.3);
    EXPECT_EQ(round_coord(0.45), 0.5);
    EXPECT_EQ(round_coord(-0.04), 0.0);
    // -0.0 equals 0.0 in the comparison above, so the sign has to be checked on its own.
    EXPECT_TRUE(std::signbit(round_coord(-0.04)));
    EXPECT_EQ(round_coord(702.5), 702.5);
}

// The value as written with one decimal (the exact value rounded half to even) and read
// back: what round_coord must give for every value, ties and signs of zero included.
double written_and_read_back(double value) {
    // The largest double has 309 digits before the point; with sign, point and one decimal that is
    // 312 characters, so the buffer holds every finite value.
    char buffer[512];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    double back = 0;
    // to_chars writes no terminating null, so the end of the text is the pointer it returned. The
    // sign survives: -0.04 is written as -0.0 and read back as negative zero.
    std::from_chars(buffer, written.ptr, back);
    return back;
}

TEST(PdfWalkPages, RoundCoordAgreesWithTheWrittenDecimal) {
    // The last value lies half a unit below 2^52, where neighbouring doubles are 0.5 apart and a
    // tenth can no longer be told from its neighbours.
    std::vector<double> values = {0.0, -0.0, 0.05, -0.05, 0.25, -0.25, 0.75, 0.15, 2.5, 1e-300, -1e-300,
                                  0.049999999999999996, 0.05000000000000001, 1e11 + 0.05, 0x1p40, -0x1p40,
                                  0x1p40 - 0.5, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min(), 4503599627370495.5};
    // Every value within a few units in the last place of each halfway point between
    // tenths, and of each tenth, from -1000 to 1000.
    for (int k = -20000; k <= 20000; ++k) {
        // The first and third formula aim at the same halfway point but round differently on the
        // way, so their results can differ in the last bits.
        for (double mid : {(k + 0.5) / 10, k / 10.0, k * 0.1 + 0.05}) {
            double v = mid;
            // Four steps down, then nine values going up: four below the midpoint, the midpoint
            // itself and four above.
            for (int i = 0; i < 4; ++i) v = std::nextafter(v, -1e9);
            for (int i = 0; i < 9; ++i, v = std::nextafter(v, 1e9)) values.push_back(v);
        }
    }
    // And values of every size: random bits, the exponent kept within the page and far past it.
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 120) - 60);
        // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Dividing by 2^53
        // gives 0 up to but not including 1, and * 2 - 1 spreads that from -1 to 1. The magnitude
        // is a power of two from 2^-60 to 2^59.
        values.push_back((static_cast<double>(random() >> 11) / 0x1p53 * 2 - 1) * magnitude);
    }
    for (double v : values) {
        const double want = written_and_read_back(v);
        const double got = round_coord(v);
        // Comparing the bytes tells 0.0 from -0.0, which == would not. The test stops at the first
        // mismatch and prints the input in hexadecimal, which shows its exact value.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << ::fmt::format("{:a}: {} instead of {}", v, got, want);
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
