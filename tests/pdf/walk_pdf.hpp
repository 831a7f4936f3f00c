#pragma once
// Hand-written PDFs for the page walk: each page's content in PDF syntax, written
// through qpdf with every stream kept exactly as given.
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

#include "support/pdf_objects.hpp"

namespace korvelin::testing {

struct WalkPdf {
    PdfObjects objects;
    // A simple font: every code 500 thousandths wide, text by Windows-1252, ascent 800 and
    // descent -200, so a glyph of size 10 is 5 wide and its box 8 above and 2 below the baseline.
    std::string font = objects.indirect(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << /MissingWidth 500 >> >>");
    // A composite font without ToUnicode: two-byte codes, each 500 wide, text U+FFFD.
    std::string composite = objects.indirect("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H "
                                             "/DescendantFonts [<< /Subtype /CIDFontType2 /DW 500 >>] >>");
    std::vector<QPDFObjectHandle> pages;

    std::string resources() const { return "<< /Font << /F1 " + font + " /F2 " + composite + " >> >>"; }

    QPDFObjectHandle root() { return objects.pdf.getRoot().getKey("/Pages"); }

    // A page whose content is the given stream reference ("" for a page without content).
    QPDFObjectHandle add_page_with(const std::string& contents_ref, const std::string& resources_text) {
        std::string dict = "<< /Type /Page /MediaBox [0 0 595 842]";
        if (!contents_ref.empty()) dict += " /Contents " + contents_ref;
        if (!resources_text.empty()) dict += " /Resources " + resources_text;
        dict += " >>";
        QPDFObjectHandle page = objects.pdf.makeIndirectObject(objects.parse(dict));
        pages.push_back(page);
        return page;
    }

    QPDFObjectHandle add_page(const std::string& content) { return add_page_with(objects.stream(content), resources()); }

    // Pages without a parent of their own hang under the root node.
    std::string bytes() {
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle& page : pages) {
            if (!page.hasKey("/Parent")) {
                page.replaceKey("/Parent", root());
                kids.appendItem(page);
            }
        }
        if (kids.getArrayNItems() > 0 || !root().getKey("/Kids").isArray()) {
            root().replaceKey("/Kids", kids);
            root().replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
        }
        QPDFWriter writer(objects.pdf);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
};

}  // namespace korvelin::testing
