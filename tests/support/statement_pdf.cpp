#include "support/statement_pdf.hpp"

#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "support/statement_pdf_font.hpp"

namespace korvelin::testing {
namespace {

using pdf_font::pdf_number;

Status check_numbers(const StatementPdf& doc) {
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        for (std::size_t t = 0; t < doc.pages[p].texts.size(); ++t) {
            const auto& placed = doc.pages[p].texts[t];
            const auto where = ::fmt::format("страница {}, текст {}: ", p + 1, t + 1);
            if (!std::isfinite(placed.x) || !std::isfinite(placed.top))
                return fail(where + "координаты должны быть конечными числами");
            if (!std::isfinite(placed.size) || placed.size <= 0)
                return fail(where + "размер шрифта должен быть больше нуля");
            if (placed.space_gap && !std::isfinite(*placed.space_gap))
                return fail(where + "промежуток вместо пробела должен быть конечным числом");
        }
    }
    return {};
}

// The text of one page as content: one BT block per placed text, its baseline
// ascent · size below the top edge. A flipped page draws in a y-down system, so the
// text matrix flips back to keep glyphs upright.
std::string text_content(const pdf_font::FontCodes& codes, const PdfPage& page, bool flipped) {
    std::string out = "q\n";
    if (flipped) out += ::fmt::format("1 0 0 -1 0 {} cm\n", pdf_number(kPdfPageHeight));
    for (const auto& placed : page.texts) {
        const double baseline = placed.top - kPdfFontAscent / 1000 * placed.size;
        const auto x = pdf_number(placed.x);
        out += ::fmt::format("BT\n/F1 {} Tf\n", pdf_number(placed.size));
        if (flipped)
            out += ::fmt::format("1 0 0 -1 {} {} Tm\n", x, pdf_number(kPdfPageHeight - baseline));
        else
            out += ::fmt::format("1 0 0 1 {} {} Tm\n", x, pdf_number(baseline));
        out += pdf_font::show_operation(codes, *pdf_font::decode_utf8(placed.text), placed.space_gap);
        out += "\nET\n";
    }
    out += "Q\n";
    return out;
}

QPDFObjectHandle page_box() {
    return QPDFObjectHandle::parse(
        ::fmt::format("[0 0 {} {}]", pdf_number(kPdfPageWidth), pdf_number(kPdfPageHeight)));
}

QPDFObjectHandle make_page(QPDF& pdf, const StatementPdf& doc, const pdf_font::FontCodes& codes,
                           const PdfPage& page, QPDFObjectHandle font) {
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    auto text_resources = QPDFObjectHandle::newDictionary();
    text_resources.replaceKey("/Font", fonts);

    auto dict = QPDFObjectHandle::parse("<< /Type /Page >>");
    dict.replaceKey("/MediaBox", page_box());
    auto content = text_content(codes, page, doc.flipped);
    if (doc.in_form) {
        auto form = QPDFObjectHandle::newStream(&pdf, content);
        auto form_dict = form.getDict();
        form_dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form_dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form_dict.replaceKey("/BBox", page_box());
        form_dict.replaceKey("/Resources", text_resources);
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/X1", form);
        auto page_resources = QPDFObjectHandle::newDictionary();
        page_resources.replaceKey("/XObject", xobjects);
        dict.replaceKey("/Resources", page_resources);
        dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q /X1 Do Q\n"));
    } else {
        dict.replaceKey("/Resources", text_resources);
        dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    }
    return pdf.makeIndirectObject(dict);
}

}  // namespace

Result<std::string> statement_pdf_bytes(const StatementPdf& doc) {
    KRV_CHECK(check_numbers(doc));
    KRV_TRY(auto codes, pdf_font::assign_codes(doc));
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.emptyPDF();
        auto font = pdf_font::make_font(pdf, codes);
        for (const auto& page : doc.pages) pdf.addPage(make_page(pdf, doc, codes, page, font), false);

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setDeterministicID(true);  // no random ID, no dates: fixtures stay byte-stable
        writer.setCompressStreams(doc.compress);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception& e) {
        return fail(std::string("PDF не собран: ") + e.what());
    }
}

Status write_statement_pdf(const StatementPdf& doc, const std::filesystem::path& path) {
    KRV_TRY(auto bytes, statement_pdf_bytes(doc));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) return fail(::fmt::format("PDF не записан: {}: {}", path.string(), std::strerror(errno)));
    return {};
}

std::size_t shown_glyphs(const StatementPdf& doc) {
    std::size_t glyphs = 0;
    for (const PdfPage& page : doc.pages) {
        for (const PlacedText& placed : page.texts) {
            for (const char c : placed.text) {
                const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                glyphs += starts && !(c == ' ' && placed.space_gap) ? 1 : 0;
            }
        }
    }
    return glyphs;
}

}  // namespace korvelin::testing
