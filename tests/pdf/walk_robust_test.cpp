// Hostile statements: small files that stand for enormous work end quickly with the
// bound they passed, and nothing of the document is returned.
#include <time.h>

#include <gtest/gtest.h>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "pdf/walk_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::PdfObjects;
using korvelin::testing::WalkPdf;

// CPU time of this thread (the reader decodes on it): a busy machine must not fail the
// test, a slow extraction must.
std::chrono::nanoseconds thread_cpu_time() {
    // Seconds and nanoseconds are added as nanoseconds, so nothing is lost before the caller
    // subtracts two readings.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// 1 GiB of spaces, deflated (about a megabyte).
const std::string& deflated_gibibyte() {
    // Built on the first call and kept, so the three files that use it pay for the compression
    // once.
    static const std::string data = [] {
        Pl_Buffer out("bomb");
        Pl_Flate deflate("deflate", &out, Pl_Flate::a_deflate);
        // 1024 chunks of 2^20 bytes make 2^30, fed piece by piece so the uncompressed gibibyte is
        // not held in memory.
        const std::string chunk(1 << 20, ' ');
        for (int i = 0; i < 1024; ++i) {
            deflate.write(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
        }
        // Writes out what the compressor still holds; the buffer can be taken only after this.
        deflate.finish();
        auto buffer = out.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }();
    return data;
}

// The data is handed over already deflated, with the filter named beside it, so a reader sees a
// stream that decodes to 1 GiB.
QPDFObjectHandle flate_bomb(WalkPdf& pdf) {
    QPDFObjectHandle s = pdf.objects.pdf.newStream();
    s.replaceStreamData(deflated_gibibyte(), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return s;
}

// The form gets no /Resources, so the names in its content are looked up in the resources of
// whatever draws it.
QPDFObjectHandle form(WalkPdf& pdf, const std::string& content) {
    QPDFObjectHandle f = pdf.objects.pdf.newStream(content);
    f.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    return f;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each level draws the next level's form 100 times: 100^8 draws in all.
std::string form_bomb() {
    WalkPdf pdf;
    std::string xobjects;
    // The page draws X1 100 times and X1 to X7 each draw the next form 100 times, so X8 would run
    // 100^8 times. Eight levels are still within the nesting the interpreter follows, so depth
    // alone does not end the work.
    for (int level = 1; level <= 8; ++level) {
        const std::string content = level < 8 ? repeated(::fmt::format("/X{} Do\n", level + 1), 100)
                                              : "BT /F1 10 Tf 100 700 Td (Deep) Tj ET";
        xobjects += ::fmt::format(" /X{} {}", level, PdfObjects::ref(form(pdf, content)));
    }
    pdf.add_page_with(pdf.objects.stream(repeated("/X1 Do\n", 100)),
                      "<< /Font << /F1 " + pdf.font + " >> /XObject <<" + xobjects + " >> >>");
    return pdf.bytes();
}

std::string content_bomb() {
    WalkPdf pdf;
    // The content is blanks without a single operator, so the decoded size, four times the 256 MiB
    // bound, is what must stop it.
    pdf.add_page_with(PdfObjects::ref(flate_bomb(pdf)), pdf.resources());
    return pdf.bytes();
}

std::string form_data_bomb() {
    WalkPdf pdf;
    QPDFObjectHandle bomb = flate_bomb(pdf);
    bomb.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    pdf.add_page_with(pdf.objects.stream("/Bomb Do"), "<< /XObject << /Bomb " + PdfObjects::ref(bomb) + " >> >>");
    return pdf.bytes();
}

std::string to_unicode_bomb() {
    WalkPdf pdf;
    // The same 1 GiB sits behind the font's /ToUnicode, and the expected message is the operation
    // bound, not the stream size bound of the two cases above.
    const std::string font = pdf.objects.indirect("<< /Type /Font /Subtype /Type0 /DescendantFonts [<< /DW 500 >>] "
                                                  "/ToUnicode " + PdfObjects::ref(flate_bomb(pdf)) + " >>");
    pdf.add_page_with(pdf.objects.stream("BT /Fb 10 Tf 100 700 Td <0041> Tj ET"), "<< /Font << /Fb " + font + " >> >>");
    return pdf.bytes();
}

std::string many_glyphs() {
    WalkPdf pdf;
    // One Tj shows everything: even at one operation per glyph, 600 000 stays under the million
    // operations, so the glyph bound has to catch it.
    pdf.add_page("BT /F1 1 Tf 0 700 Td (" + std::string(600'000, 'A') + ") Tj ET");
    return pdf.bytes();
}

std::string many_lines() {
    WalkPdf pdf;
    // Each ' moves down by the leading of 2 and then shows A, so the lines start at 798 and end at
    // 800 - 2 * 10001 = -19202. Most lie below the page and still count.
    pdf.add_page("BT /F1 1 Tf 2 TL 0 800 Td " + repeated("(A) '\n", 10'001) + " ET");
    return pdf.bytes();
}

struct HostileCase {
    const char* name;
    std::function<std::string()> make;
    std::string reason;
};

TEST(PdfWalkRobust, HostileFilesEndQuicklyWithTheirBound) {
    const std::vector<HostileCase> cases = {
        {"a form drawn 100 times on each of 8 levels", form_bomb,
         "страница 1: слишком много операций на одной странице (больше 1000000)"},
        {"a page content of 1 GiB deflated", content_bomb, "страница 1: поток данных больше 256 МиБ после распаковки"},
        {"a form of 1 GiB deflated", form_data_bomb, "страница 1: поток данных больше 256 МиБ после распаковки"},
        {"a character map of 1 GiB deflated", to_unicode_bomb,
         "страница 1: слишком много операций на одной странице (больше 1000000)"},
        {"600 000 glyphs on one page", many_glyphs,
         "страница 1: слишком много символов на одной странице (больше 500000)"},
        {"10 001 lines on one page", many_lines, "страница 1: слишком много строк (больше 10000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the clock is read, because deflating the gibibyte runs on this same thread
        // and would be charged to the extraction.
        const std::string bytes = c.make();
        const auto start = thread_cpu_time();
        auto lines = extract_lines_from_bytes(bytes, "hostile.pdf", {std::nullopt});
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(thread_cpu_time() - start);
        ASSERT_FALSE(lines.ok());
        EXPECT_EQ(lines.error(), "PDF не открывается: hostile.pdf: " + c.reason);
        EXPECT_LT(elapsed, std::chrono::seconds(2));
        ::testing::Test::RecordProperty(c.name, static_cast<int>(elapsed.count()));
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
