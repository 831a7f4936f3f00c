// Fonts kept from page to page are known by their whole object number and generation:
// objects 5 0 and 5 65536 are two fonts, and each page reads with its own.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "pdf/raw_pdf.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::RawObject;
using korvelin::testing::RawPdf;

// 5 0 reads its bytes by Windows-1252; 5 65536, added by an update, reads A as Z.
constexpr const char* kPlainFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// /Differences puts /Z at code 65, the code of "A", and leaves the other codes alone, so "AAA page
// one" reads as "ZZZ page one".
constexpr const char* kZFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /Z] >> >>";

// Both arguments go in as raw PDF text: `contents` is a reference such as "6 0 R", `resources` a
// whole dictionary. The parent is fixed at 2 0, the page tree that two_fonts writes.
std::string page(const std::string& contents, const std::string& resources) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + contents + " /Resources " +
           resources + " >>";
}

// The pages are objects 3 and on; `objects` holds them and what they refer to.
RawPdf two_fonts(int pages, const std::vector<RawObject>& objects) {
    std::string kids;
    // Two pages give "3 0 R 4 0 R ", so the caller's page objects must take those numbers. A third
    // page would fall on 5, the number of the fonts.
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    RawPdf pdf;
    pdf.sections.push_back({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, 0, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"},
                            {5, 0, kPlainFont}});
    for (const RawObject& object : objects) pdf.sections[0].push_back(object);
    // A section of its own makes this an update with its own cross-reference table, so 5 0 stays
    // in the first one. 65536 is one past what 16 bits hold: cut to 16 bits it becomes 0, and the
    // two fonts would look the same. It still fits the table's five-digit generation field.
    pdf.sections.push_back({{5, 65536, kZFont}});
    return pdf;
}

std::vector<std::string> texts_of(const std::string& bytes) {
    // One entry in the bands gives one list of lines, so front() below is the whole result.
    auto lines = extract_lines_from_bytes(bytes, "generations.pdf", {std::nullopt});
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the check below. A
    // failed read returns no texts.
    EXPECT_TRUE(lines) << lines.error();
    std::vector<std::string> texts;
    if (lines) {
        for (const TextLine& line : lines->front()) texts.push_back(line.text);
    }
    return texts;
}

// The text shown starts with AAA under either font, so its first letters tell which font read it.
// The font 5 65536 is used first in each case: if it were kept by number alone, the later text
// would also come out as ZZZ. In the form case the second page has no font of its own, and 5 0 is
// found only through the form's resources.
TEST(TextLayerKeptFonts, SameNumberOtherGenerationIsAnotherFont) {
    struct Case {
        const char* name;
        int pages;
        std::vector<RawObject> objects;
        std::vector<std::string> texts;
    };
    const std::string show_one = RawPdf::stream("BT /F1 10 Tf 100 700 Td (AAA page one) Tj ET");
    const std::string show_two = RawPdf::stream("BT /F1 10 Tf 100 700 Td (AAA page two) Tj ET");
    const Case cases[] = {
        {"on two pages",
         2,
         {{3, 0, page("6 0 R", "<< /Font << /F1 5 65536 R >> >>")},
          {4, 0, page("7 0 R", "<< /Font << /F1 5 0 R >> >>")},
          {6, 0, show_one},
          {7, 0, show_two}},
         {"ZZZ page one", "AAA page two"}},
        {"the second page's through a form",
         2,
         {{3, 0, page("6 0 R", "<< /Font << /F1 5 65536 R >> >>")},
          {4, 0, page("7 0 R", "<< /XObject << /Fm 8 0 R >> >>")},
          {6, 0, show_one},
          {7, 0, RawPdf::stream("/Fm Do")},
          {8, 0,
           RawPdf::stream("BT /F1 10 Tf 100 700 Td (AAA page two) Tj ET",
                          "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>")}},
         {"ZZZ page one", "AAA page two"}},
        {"on one page",
         1,
         {{3, 0, page("6 0 R", "<< /Font << /F1 5 65536 R /F2 5 0 R >> >>")},
          {6, 0,
           RawPdf::stream("BT /F1 10 Tf 100 700 Td (AAA line one) Tj ET BT /F2 10 Tf 100 680 Td (AAA line two) Tj ET")}},
         {"ZZZ line one", "AAA line two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = two_fonts(c.pages, c.objects).bytes();
        ASSERT_LT(bytes.size(), 2000u);
        // A sound file, not one the reader repairs: both objects are there as written.
        QPDF reader;
        // This only stops the printing: warnings are still collected for the check below.
        reader.setSuppressWarnings(true);
        // The reader works on this memory without copying it, so `bytes` must outlive `reader`.
        reader.processMemoryFile("generations.pdf", bytes.data(), bytes.size());
        EXPECT_FALSE(reader.getObjectByID(5, 0).getKey("/Encoding").isDictionary());
        EXPECT_TRUE(reader.getObjectByID(5, 65536).getKey("/Encoding").isDictionary());
        EXPECT_EQ(reader.getAllPages().size(), static_cast<std::size_t>(c.pages));
        // Rebuilding a damaged cross-reference table leaves a warning. The check comes after the
        // objects and pages are fetched, so it covers warnings from those steps too.
        EXPECT_TRUE(reader.getWarnings().empty());

        EXPECT_EQ(texts_of(bytes), c.texts);
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
