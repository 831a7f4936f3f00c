// Thirty pages, each with a font of its own of 700,000 widths: some 84 MB of file that
// qpdf holds as gigabytes of objects. Running out of memory on a page refuses the
// document rather than reading the page without its font, and the document's bound on
// the arrays and dictionaries read refuses it well before memory would run out.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pdf/native/budget.hpp"
#include "pdf/native/content.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/raw_pdf.hpp"
#include "pdf/walk_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::RawObject;
using korvelin::testing::RawPdf;
using korvelin::testing::WalkPdf;

constexpr int kPages = 30;
constexpr int kWidths = 700'000;

// Page i is object 3 + 3i, its content the next and its font the one after.
std::string many_large_fonts() {
    std::string widths;
    widths.reserve(4 * static_cast<std::size_t>(kWidths));
    for (int i = 0; i < kWidths; ++i) widths += "500 ";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /Widths [" + widths + "] >>";
    std::string kids;
    std::vector<RawObject> objects;
    for (int i = 0; i < kPages; ++i) {
        const int page = 3 + 3 * i;
        kids += ::fmt::format("{} 0 R ", page);
        objects.push_back({page, 0,
                           ::fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents {} 0 R "
                                         "/Resources << /Font << /F1 {} 0 R >> >> >>",
                                         page + 1, page + 2)});
        objects.push_back({page + 1, 0, RawPdf::stream(::fmt::format("BT /F1 10 Tf 100 700 Td (page {}) Tj ET", i + 1))});
        objects.push_back({page + 2, 0, font});
    }
    objects.push_back({1, 0, "<< /Type /Catalog /Pages 2 0 R >>"});
    objects.push_back({2, 0, ::fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, kPages)});
    RawPdf pdf;
    pdf.sections.push_back(std::move(objects));
    return pdf.bytes();
}

const std::string& crafted() {
    static const std::string bytes = many_large_fonts();
    return bytes;
}

std::size_t address_space_now() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child of the test: the crafted file read with the address space limited to what
// the process holds now and `room` more. Writes the refusal, or how many lines were read.
[[noreturn]] void read_within(std::size_t room) {
    const std::size_t limit = address_space_now() + room;
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) {
        std::fputs("no limit\n", stderr);
        std::_Exit(1);
    }
    auto lines = extract_lines_from_bytes(crafted(), "crafted.pdf", {std::nullopt});
    if (lines) {
        std::fprintf(stderr, "%zu lines\n", lines->front().size());
    } else {
        std::fprintf(stderr, "%s\n", lines.error().c_str());
    }
    std::fflush(stderr);
    std::_Exit(0);
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "the sanitizer's own memory leaves no address space to limit"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#endif

TEST(TextLayerKeptFonts, RunningOutOfMemoryOnAPageRefusesTheDocument) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    ASSERT_GT(crafted().size(), 80 * kMiB);
    EXPECT_EXIT(read_within(256 * kMiB), ::testing::ExitedWithCode(0),
                "^PDF не открывается: crafted\\.pdf: не хватает памяти на странице [0-9]+\n$");
}

TEST(TextLayerKeptFonts, DocumentBoundRefusesManyLargeFontsWithinOnePointTwoGibibytes) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    EXPECT_EXIT(read_within(1229 * kMiB), ::testing::ExitedWithCode(0),
                ::fmt::format("^PDF не открывается: crafted\\.pdf: страница [0-9]+: слишком много элементов массивов "
                              "и словарей в документе \\(больше {}\\)\n$",
                              kDocumentElements));
}

// A font named by every page, and the resources naming it, are counted once for the document.
TEST(TextLayerKeptFonts, ElementsOfAnObjectAreCountedOncePerDocument) {
    WalkPdf pdf;
    pdf.font = pdf.objects.indirect(
        "<< /Type /Font /Subtype /Type1 /FirstChar 32 /Widths [500 500 500 500] /FontDescriptor << /MissingWidth 500 >> >>");
    const auto resources = pdf.objects.parse("<< /Font " + pdf.objects.indirect("<< /F1 " + pdf.font + " >>") + " >>");
    Budget budget;
    KeptFonts kept;
    std::vector<std::size_t> counted;
    for (int page = 0; page < 3; ++page) {
        start_page(budget);
        PageContext context(budget, kept);
        run_content(context, "BT /F1 10 Tf 100 700 Td (A) Tj ET", resources, Matrix{}, 0);
        counted.push_back(budget.document_elements);
    }
    // The font dictionary's 5 entries, its Widths' 4 and its descriptor's 1; the font list's 1.
    EXPECT_EQ(counted, (std::vector<std::size_t>{11, 11, 11}));
}

}  // namespace
}  // namespace korvelin::pdf::native
