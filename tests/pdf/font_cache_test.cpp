// Fonts kept from page to page: a font named again by a later page is not built again,
// yet each page that uses it is charged its building, so the work bounds refuse the
// same documents as when every page built its own.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "pdf/native/content.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/walk_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::WalkPdf;

TEST(PdfFontCache, AKeptFontIsChargedToEveryPageThatUsesIt) {
    WalkPdf pdf;
    const auto resources = pdf.objects.parse(pdf.resources());
    const std::string content = "BT /F1 10 Tf 100 700 Td (A) Tj /F1 10 Tf (B) Tj ET";

    Budget alone;
    PageContext single(alone);
    run_content(single, content, resources, Matrix{}, 0);

    Budget budget;
    KeptFonts kept;
    std::vector<std::size_t> charged;
    std::vector<const font::Font*> used;
    for (int page = 0; page < 3; ++page) {
        start_page(budget);
        PageContext context(budget, kept);
        run_content(context, content, resources, Matrix{}, 0);
        charged.push_back(budget.page_operations);
        ASSERT_EQ(context.fonts.size(), 1u);
        used.push_back(context.fonts.begin()->second.get());
    }
    EXPECT_EQ(kept.fonts.size(), 1u);
    EXPECT_EQ(used[1], used[0]);  // built once
    EXPECT_EQ(used[2], used[0]);
    for (std::size_t page_work : charged) EXPECT_EQ(page_work, alone.page_operations);
    EXPECT_EQ(budget.document_operations, 3 * alone.page_operations);
}

// Only as much font as one page may build is kept: a second font that would pass that is
// built again on each page, charged the same, and the kept one still serves.
TEST(PdfFontCache, KeptFontsHoldNoMoreThanOnePageBuilds) {
    constexpr std::size_t kMapBytes = 17'000'000;  // 531,250 work to build: two pass a page's bound
    WalkPdf pdf;
    const std::string big = "<< /Type /Font /Subtype /Type1 /FontDescriptor << /MissingWidth 500 >> /ToUnicode " +
                            pdf.objects.stream(std::string(kMapBytes, ' '), "/FlateDecode") + " >>";
    const std::string first = pdf.objects.indirect(big);
    const std::string second = pdf.objects.indirect(big);
    const auto resources = pdf.objects.parse("<< /Font << /A " + first + " /B " + second + " >> >>");

    Budget budget;
    KeptFonts kept;
    std::vector<std::shared_ptr<const font::Font>> used;  // held, so that a rebuilt font has an address of its own
    std::vector<std::size_t> charged;
    for (const char* name : {"A", "B", "B", "A"}) {
        start_page(budget);
        PageContext context(budget, kept);
        run_content(context, ::fmt::format("BT /{} 10 Tf 100 700 Td (x) Tj ET", name), resources, Matrix{}, 0);
        ASSERT_EQ(context.fonts.size(), 1u) << name;
        used.push_back(context.fonts.begin()->second);
        charged.push_back(budget.page_operations);
    }
    EXPECT_EQ(kept.fonts.size(), 1u);
    EXPECT_EQ(kept.work, used[0]->build_work);
    EXPECT_EQ(used[3], used[0]);  // A kept
    EXPECT_NE(used[2], used[1]);  // B built again
    for (std::size_t page_work : charged) EXPECT_EQ(page_work, charged[0]);
}

// A font whose character map decodes to 12,800,000 bytes costs 2 × 200,000 operations to
// build, plus its weight: 49 pages using it stay within the document's bound, 50 do not.
TEST(PdfFontCache, DocumentBoundRefusesTheSameDocuments) {
    constexpr std::size_t kMapBytes = 12'800'000;
    constexpr std::size_t kCharge = kFontBuildWeight + 2 * (kMapBytes / kDecodedBytesPerOperation);
    static_assert(49 * kCharge < kDocumentOperations && 50 * kCharge > kDocumentOperations);
    for (int pages : {49, 50}) {
        SCOPED_TRACE(pages);
        WalkPdf pdf;
        pdf.font = pdf.objects.indirect(
            "<< /Type /Font /Subtype /Type1 /FontDescriptor << /MissingWidth 500 >> /ToUnicode " +
            pdf.objects.stream(std::string(kMapBytes, ' '), "/FlateDecode") + " >>");
        for (int page = 0; page < pages; ++page) {
            pdf.add_page(::fmt::format("BT /F1 10 Tf 100 700 Td (page {}) Tj ET", page + 1));
        }
        auto lines = extract_lines_from_bytes(pdf.bytes(), "kept.pdf", {std::nullopt});
        if (pages == 49) {
            ASSERT_TRUE(lines) << lines.error();
            EXPECT_EQ(lines->front().size(), 49u);
            EXPECT_EQ(lines->front().back().text, "page 49");
        } else {
            ASSERT_FALSE(lines);
            EXPECT_EQ(lines.error(),
                      "PDF не открывается: kept.pdf: страница 50: слишком много операций в документе (больше 20000000)");
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
