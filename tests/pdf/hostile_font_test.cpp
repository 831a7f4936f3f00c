// Fonts are outside input: ranges that cover billions of codes must cost memory by the
// number of ranges, not by the codes they cover.
#include <sys/resource.h>
#include <time.h>

#include <gtest/gtest.h>

#include "support/timing.hpp"

#include <chrono>
#include <string>

#include "pdf/native/font.hpp"
#include "support/pdf_objects.hpp"

namespace korvelin::pdf::native::font {
namespace {

using korvelin::testing::PdfObjects;

using korvelin::testing::thread_cpu_time;
// A linear load of 10,000 ranges takes under 100 ms; a cost that grows with the square of
// the ranges takes seconds. The bound sits between, clear of a busy machine's noise.
constexpr auto kLoadBound = korvelin::testing::cpu_bound(std::chrono::milliseconds(400));

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Loads the font and checks the time and the growth of the process's peak memory.
// ctest runs every test in its own process, so the peak belongs to this test.
Font load_within_bounds(const QPDFObjectHandle& dict) {
    const long rss_before = peak_rss_kib();
    const auto start = thread_cpu_time();
    Font font = load_font(dict);
    const auto elapsed = thread_cpu_time() - start;
    const long grown_kib = peak_rss_kib() - rss_before;
    EXPECT_LT(elapsed, kLoadBound);
    EXPECT_LT(grown_kib, 50 * 1024);
    ::testing::Test::RecordProperty("load_cpu_us", static_cast<int>(elapsed.count() / 1000));
    ::testing::Test::RecordProperty("peak_rss_growth_kib", static_cast<int>(grown_kib));
    return font;
}

TEST(PdfFontHostile, WidthRangeOverAllCodes) {
    PdfObjects objects;
    const Font font = load_within_bounds(objects.parse(
        "<< /Subtype /Type0 /DescendantFonts [<< /W [0 4294967295 500 4294967295 [250] -5 7 300] >>] >>"));
    EXPECT_EQ(font.widths.range_count(), 3u);
    EXPECT_EQ(code_width(font, 0), 300);  // a negative code is limited to 0
    EXPECT_EQ(code_width(font, 8), 500);
    EXPECT_EQ(code_width(font, 4294967294u), 500);
    EXPECT_EQ(code_width(font, 4294967295u), 250);
}

TEST(PdfFontHostile, TenThousandFullRanges) {
    std::string sections = "begincodespacerange <0000> <FFFF> endcodespacerange\n10000 beginbfrange\n";
    for (int i = 0; i < 10000; ++i) sections += "<0000> <FFFF> <0041>\n";
    sections += "endbfrange\n";
    PdfObjects objects;
    const Font font = load_within_bounds(
        objects.parse("<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode " + objects.stream(sections) + " >>"));
    EXPECT_EQ(font.to_unicode.range_count(), 1u);
    EXPECT_EQ(mapped_text(font, 0x0000), "A");
    EXPECT_EQ(mapped_text(font, 0x0019), "Z");
}

TEST(PdfFontHostile, TenThousandOverlappingRanges) {
    // Ranges that start one code apart: each cuts the one before it short.
    std::string sections = "10000 beginbfrange\n";
    for (int i = 0; i < 10000; ++i) sections += ::fmt::format("<{:08X}> <{:08X}> <0041>\n", i * 7, i * 7 + 0xFFFF);
    sections += "endbfrange\n";
    PdfObjects objects;
    const Font font = load_within_bounds(
        objects.parse("<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode " + objects.stream(sections) + " >>"));
    EXPECT_EQ(font.to_unicode.range_count(), 10000u);
    EXPECT_EQ(mapped_text(font, 7 * 9999 + 0xFFFF), "\U00010040");
    EXPECT_EQ(mapped_text(font, 8), "B");  // code 8 now lies in the range from 7
}

}  // namespace
}  // namespace korvelin::pdf::native::font
