/*
 * Builds in memory the PDFs that the golden tests run over, and compares what a caller reads from
 * each with a table of digests. golden_pdfs passes every layout through add_shapes, then appends
 * the seeds described in JSON and one PDF of hand-written content streams. expect_golden_digests
 * walks that list, gives each PDF to the caller's read_back and hashes the returned text. The
 * names tie the two together, being the keys of the expected tables, so a renamed fixture needs
 * its rows renamed. Nothing is kept between calls: each one builds the whole list afresh.
 */
#include "pdf/golden_pdfs.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/sha256.hpp"
#include "pdf/walk_pdf.hpp"
#include "pdfbuilder/sample_statement.hpp"
#include "support/alfa_statement.hpp"
#include "support/cifra_statement.hpp"
#include "support/domrf_archive_statement.hpp"
#include "support/domrf_statement.hpp"
#include "support/freedom_statement.hpp"
#include "support/long_statement.hpp"
#include "support/ozon_statement.hpp"
#include "support/rshb_statement.hpp"
#include "support/sber_statement.hpp"
#include "support/statement_layout.hpp"
#include "support/tbank_statement.hpp"
#include "support/yandex_statement.hpp"

namespace korvelin::testing {

namespace {

// The name becomes the key in the digest tables, and the size goes to layout_pdf together with the
// layout.
struct BankLayout {
    const char* name;
    Layout layout;
    double size;
};

std::vector<BankLayout> bank_layouts() {
    return {
        {"alfa", alfa_statement(), 8},
        {"cifra", cifra_statement(), kCifraFontSize},
        {"domrf", domrf_statement(), kDomrfFontSize},
        {"domrf-archive", domrf_archive_statement(), kArchiveFontSize},
        {"freedom", freedom_statement(), kFreedomFontSize},
        {"ozon", ozon_statement(), kOzonFontSize},
        {"rshb", rshb_statement(), kRshbFontSize},
        {"sber", sber_statement(), 8},
        {"tbank", tbank_statement(), 8},
        {"tbank-empty", tbank_statement_without_operations(), 8},
        {"tbank-long", long_tbank_statement(3), 8},
        {"yandex", yandex_statement(), 8},
        {"yandex-long", long_yandex_statement(3), 8},
    };
}

// A description the builder must accept: the fixtures are ours.
std::string built(const StatementPdf& doc, const std::string& name) {
    auto bytes = statement_pdf_bytes(doc);
    // Throws because gtest's ASSERT macros cannot be used in a function that returns a value.
    if (!bytes) throw std::runtime_error(name + ": " + bytes.error());
    return *bytes;
}

// The shapes a bank's PDF comes in; the simple font holds only so many characters, so a
// layout it cannot hold is left out in that shape alone.
void add_shapes(std::vector<NamedPdf>& out, const std::string& name, const StatementPdf& base) {
    out.push_back({name, built(base, name)});
    // Each variant starts from a fresh copy of base, so changes do not pile up. This one differs
    // in two ways at once: uncompressed and inside a form.
    StatementPdf plain = base;
    plain.compress = false;
    plain.in_form = true;
    out.push_back({name + "/form", built(plain, name)});
    StatementPdf flipped = base;
    flipped.flipped = true;
    out.push_back({name + "/flipped", built(flipped, name)});
    StatementPdf simple = base;
    simple.font = PdfFontKind::truetype;
    // Does not go through built, which would throw where this shape may be left out.
    if (auto bytes = statement_pdf_bytes(simple)) out.push_back({name + "/truetype", *bytes});
}

std::vector<NamedPdf> seeds() {
    std::vector<std::filesystem::path> paths;
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(KORVELIN_SOURCE_DIR) / "fuzz/seeds")) {
        if (item.path().extension() == ".json") paths.push_back(item.path());
    }
    // A directory is listed in no particular order; sorting keeps the printed table the same from
    // run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<NamedPdf> out;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto doc = statement_pdf_from_json(text);
        if (!doc) throw std::runtime_error(path.string() + ": " + doc.error());
        out.push_back({"seed/" + path.stem().string(), built(*doc, path.string())});
    }
    return out;
}

// Content syntax and font sharing the builder never writes: escapes, octal and hex
// strings, comments, signs and bare points in numbers, escaped names, an inline image,
// forms, direct and shared fonts, a page that breaks off, fonts met again on later pages.
std::string hand_written() {
    WalkPdf pdf;
    // The backslashes are doubled for C++. The first string decodes to a(b)c\dA0x, a line feed and
    // q, as \101 is A and the two-digit \60 is 0. In the hex string the odd last digit gets a
    // zero, 7 becoming 70, so it reads Hellop. /F#31 is /F1.
    pdf.add_page("% a comment before the text\r\nBT /F1 10 Tf +50 -.5 Td 1. 700 Td (a\\(b\\)c\\\\d\\101\\60x\\nq) Tj "
                 "( nested (paren) ok\\\r\nline) Tj <48 65 6c6c 6F7> Tj ET\n"
                 "BT /F#31 12 Tf 14 TL 50 600 Td (named by an escape) Tj T* (next row) ' 2 1 (quoted) \" ET");
    // The literal is split before EI because \x02E would be read as one escape. Those letters lie
    // inside the image data, with no white space after them, so they must not end it.
    pdf.add_page("BT /F1 10 Tf 100 700 Td [(A) -300 (B) -200 (C) 100 (D) .5 (E)] TJ 50 Tz 5 Ts 1 Tc 2 Tw (F G) Tj ET "
                 "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02" "EI\x03 EI BT /F2 10 Tf 100 650 Td <00410042 0043> Tj ET");
    // The form has no resources of its own, so /F1 has to come from the page. Its text starts at
    // 20+30, 20+500, which the page's doubling turns into 100, 1040.
    QPDFObjectHandle form = pdf.objects.pdf.newStream(std::string("BT /F1 9 Tf 20 20 Td (inside the form) Tj ET"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/Matrix", pdf.objects.parse("[1 0 0 1 30 500]"));
    const std::string with_form = "<< /Font << /F1 " + pdf.font + " >> /XObject << /X1 " +
                                  PdfObjects::ref(form) + " >> >>";
    pdf.add_page_with(pdf.objects.stream("q 2 0 0 2 0 0 cm /X1 Do Q BT /F1 10 Tf 60 760 Td (after the form) Tj ET",
                                         "/FlateDecode"),
                      with_form);
    // This font is written straight into the resources, so it has no object number to be
    // recognised by.
    pdf.add_page_with(pdf.objects.stream("BT /F1 10 Tf 70 720 Td (direct font) Tj /F1 11 Tf (again) Tj ET"),
                      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /FontDescriptor << /MissingWidth 420 >> >> >> >>");
    pdf.add_page("BT /F1 10 Tf 100 700 Td (shown before the fault) Tj ] ET");
    pdf.add_page("BT /F2 8 Tf 100 400 Td <0041 0042> Tj /F1 8 Tf (same fonts, later page) Tj ET % ends in a comment\n");
    return pdf.bytes();
}

}  // namespace

std::vector<NamedPdf> golden_pdfs() {
    std::vector<NamedPdf> out;
    for (const BankLayout& bank : bank_layouts()) add_shapes(out, bank.name, layout_pdf(bank.layout, bank.size));
    add_shapes(out, "sample", sample_statement());
    for (int pages : {1, 4}) add_shapes(out, "long-" + std::to_string(pages), long_statement(pages));
    // The list is a temporary, so its PDFs can be moved out instead of copied.
    for (NamedPdf& seed : seeds()) out.push_back(std::move(seed));
    out.push_back({"hand-written", hand_written()});
    return out;
}

void expect_golden_digests(const std::map<std::string, std::string>& expected,
                           const std::function<std::string(const NamedPdf&)>& read_back) {
    std::string table;
    std::size_t differing = 0;
    for (const NamedPdf& pdf : golden_pdfs()) {
        const std::string text = read_back(pdf);
        const std::string digest = sha256::hex_of(text);
        table += "    {\"" + pdf.name + "\", \"" + digest + "\"},\n";
        auto found = expected.find(pdf.name);
        // A name without a row counts as differing, so a new fixture cannot slip in unpinned.
        if (found == expected.end() || found->second != digest) {
            ++differing;
            // The failure is not fatal, so the loop goes on and the table gets complete. The
            // digest covers the whole text, though only its first 4000 bytes are shown.
            ADD_FAILURE() << pdf.name << " reads differently:\n" << text.substr(0, 4000);
        }
    }
    EXPECT_EQ(differing, 0u) << "the table as read now:\n" << table;
}

}  // namespace korvelin::testing
