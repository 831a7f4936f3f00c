/*
 * Runs the sample statement through all sixteen combinations of font kind, compression, form
 * wrapping and flipping, and checks the outcome from two sides. qpdf looks at the object
 * structure, and pdftotext at what can be extracted and where it stands on the page. A combination
 * changes the shape of the file but not its texts, so the poppler tests compare with a plain
 * sample_statement(). The helpers turn pdftotext's output into one entry per page, in page order.
 */
#include "support/statement_pdf.hpp"

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstring>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "pdfbuilder/run_command.hpp"
#include "pdfbuilder/sample_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {
namespace {

struct Variant {
    PdfFontKind font;
    bool compress;
    bool in_form;
    bool flipped;
};

// The result becomes part of a GoogleTest test name, so it must differ between variants and hold
// just letters, digits and underscores, as in Type0FlatePageUpright.
std::string variant_name(const Variant& v) {
    return std::string(v.font == PdfFontKind::type0 ? "Type0" : "TrueType") +
           (v.compress ? "Flate" : "Plain") + (v.in_form ? "Form" : "Page") +
           (v.flipped ? "Flipped" : "Upright");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Variant's namespace;
// without it a failing parameter prints as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << variant_name(v); }

std::vector<Variant> every_variant() {
    std::vector<Variant> out;
    for (auto font : {PdfFontKind::type0, PdfFontKind::truetype})
        for (bool compress : {true, false})
            for (bool in_form : {false, true})
                for (bool flipped : {false, true}) out.push_back({font, compress, in_form, flipped});
    return out;
}

StatementPdf sample_in(const Variant& v) {
    auto doc = sample_statement();
    doc.font = v.font;
    doc.compress = v.compress;
    doc.in_form = v.in_form;
    doc.flipped = v.flipped;
    return doc;
}

std::string without_nbsp(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+00A0 is the two bytes C2 A0 in UTF-8, hence the extra step of i. On the last byte
        // compare sees one byte against two and reports no match.
        if (text.compare(i, 2, "\u00A0") == 0) {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string first_word(const std::string& text) {
    const auto plain = without_nbsp(text);
    // Without a blank, find gives npos and substr returns the whole text. No-break spaces count as
    // blanks, so a sum like 1 000,00 is cut after the 1.
    return plain.substr(0, plain.find(' '));
}

std::string html_unescape(std::string text) {
    // The ampersand's entity comes last so that text is decoded once: &amp;lt; becomes &lt; and
    // goes no further. Searching on from at + 1 skips the character just put in.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::strlen(from), to);
    return text;
}

struct PopplerWord {
    double x_min;
    double y_min;  // from the page's top
    std::string text;
};

// Words per page from `pdftotext -bbox`.
std::vector<std::vector<PopplerWord>> poppler_words(const std::string& html) {
    std::vector<std::vector<PopplerWord>> pages;
    // The groups are left edge, top edge and text. static compiles the pattern once.
    static const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)"[^>]*>(.*?)</word>)re");
    std::size_t pos = 0;
    while ((pos = html.find("<page ", pos)) != std::string::npos) {
        const auto end = html.find("</page>", pos);
        // A page without words still gets an entry, so the index stays in step with the pages. If
        // the closing tag is absent, end is npos: substr takes the rest, and the next find ends
        // the loop. The iterators below point into page, so it must be a named string.
        const std::string page = html.substr(pos, end - pos);
        auto& words = pages.emplace_back();
        for (std::sregex_iterator it(page.begin(), page.end(), word), stop; it != stop; ++it)
            words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), html_unescape((*it)[3])});
        pos = end;
    }
    return pages;
}

std::vector<std::string> split_pages(const std::string& text) {
    // pdftotext ends each page with a form feed, so three pages give four entries, the last one
    // empty. That is why the caller accepts more entries than pages.
    std::vector<std::string> pages(1);
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    return pages;
}

class StatementPdfBuilder : public ::testing::TestWithParam<Variant> {
protected:
    std::filesystem::path write_sample() {
        const auto path = dir_ / "statement.pdf";
        auto written = write_statement_pdf(sample_in(GetParam()), path);
        EXPECT_TRUE(written.ok()) << written.error();
        return path;
    }

    TempDir dir_;
};

TEST_P(StatementPdfBuilder, ReopensInQpdfWithoutWarningsAndHasTheAskedShape) {
    const auto& v = GetParam();
    auto bytes = statement_pdf_bytes(sample_in(v));
    ASSERT_TRUE(bytes.ok()) << bytes.error();

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("statement.pdf", bytes->data(), bytes->size());
    auto pages = pdf.getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    for (auto& page : pages) {
        auto resources = page.getKey("/Resources");
        auto text_stream = page.getKey("/Contents");
        ASSERT_EQ(resources.getKey("/XObject").isDictionary(), v.in_form);
        // With a form, the font and the text stream are taken from X1, so the checks below look at
        // the same things for both shapes.
        if (v.in_form) {
            EXPECT_FALSE(resources.hasKey("/Font"));  // the form carries its own
            text_stream = resources.getKey("/XObject").getKey("/X1");
            resources = text_stream.getDict().getKey("/Resources");
        }
        EXPECT_EQ(text_stream.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"), v.compress);
        auto data = text_stream.getStreamData(qpdf_dl_all);
        const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // This matrix maps y to 842 - y; it is looked for in the stream that carries the text,
        // page or form.
        EXPECT_EQ(content.find("1 0 0 -1 0 842 cm") != std::string::npos, v.flipped) << content;

        auto font = resources.getKey("/Font").getKey("/F1");
        // The composite font's codes say nothing about characters, so extraction depends on
        // ToUnicode. The simple font has no such map and names its characters through Differences.
        if (v.font == PdfFontKind::type0) {
            EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/Type0"));
            EXPECT_TRUE(font.getKey("/Encoding").isNameAndEquals("/Identity-H"));
            auto cid_font = font.getKey("/DescendantFonts").getArrayItem(0);
            EXPECT_TRUE(cid_font.getKey("/W").isArray());
            EXPECT_EQ(cid_font.getKey("/FontDescriptor").getKey("/Ascent").getNumericValue(), 905);
            auto cmap = font.getKey("/ToUnicode").getStreamData(qpdf_dl_all);
            EXPECT_GT(cmap->getSize(), 0u);
        } else {
            EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/TrueType"));
            EXPECT_FALSE(font.hasKey("/ToUnicode"));
            EXPECT_TRUE(font.getKey("/Encoding").getKey("/Differences").isArray());
            EXPECT_EQ(font.getKey("/FontDescriptor").getKey("/Ascent").getNumericValue(), 905);
        }
    }
    std::string warnings;
    for (const auto& w : pdf.getWarnings()) warnings += std::string(w.what()) + "\n";
    EXPECT_FALSE(pdf.anyWarnings()) << warnings;
}

TEST_P(StatementPdfBuilder, PopplerReadsEveryPlacedTextOnItsPage) {
    const auto path = write_sample();
    auto result = run_command("pdftotext -layout -enc UTF-8 " + shell_quote(path.string()) + " -");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto pages = split_pages(result.out);
    const auto doc = sample_statement();
    ASSERT_GE(pages.size(), doc.pages.size());
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        if (doc.pages[p].texts.empty()) {
            EXPECT_EQ(pages[p].find_first_not_of(" \n"), std::string::npos);
        }
        // No-break spaces are made plain on both sides, so either kind of blank matches.
        for (const auto& placed : doc.pages[p].texts)
            EXPECT_NE(without_nbsp(pages[p]).find(without_nbsp(placed.text)), std::string::npos)
                << "page " << p + 1 << " lacks «" << placed.text << "»:\n" << pages[p];
    }
}

TEST_P(StatementPdfBuilder, PopplerFindsEveryTextAtItsLeftEdgeAndTop) {
    const auto path = write_sample();
    auto result = run_command("pdftotext -bbox -enc UTF-8 " + shell_quote(path.string()) + " -");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto pages = poppler_words(result.out);
    const auto doc = sample_statement();
    ASSERT_EQ(pages.size(), doc.pages.size());
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        for (const auto& placed : doc.pages[p].texts) {
            bool found = false;
            for (const auto& word : pages[p]) {
                // placed.top counts from the bottom edge and poppler from the top, so on a page
                // 842 high a top of 800 is expected at 42. A first word may occur several times on
                // a page; one match in the right place is enough.
                found = found || (word.text == first_word(placed.text) &&
                                  std::abs(word.x_min - placed.x) <= 0.1 &&
                                  std::abs(word.y_min - (kPdfPageHeight - placed.top)) <= 0.1);
            }
            EXPECT_TRUE(found) << "page " << p + 1 << ": «" << placed.text << "» not at x " << placed.x
                               << ", top " << placed.top;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, StatementPdfBuilder, ::testing::ValuesIn(every_variant()),
                         [](const auto& info) { return variant_name(info.param); });

}  // namespace
}  // namespace korvelin::testing
