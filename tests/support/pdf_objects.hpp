#pragma once
// PDF objects for tests, written in PDF syntax and parsed by qpdf into an empty
// document, so that a test reads like the PDF it stands for.
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <fmt/format.h>

#include <string>

namespace korvelin::testing {

struct PdfObjects {
    QPDF pdf;

    PdfObjects() {
        pdf.emptyPDF();
        pdf.setSuppressWarnings(true);
    }

    // An object from its text; "n g R" names objects made by the functions below.
    QPDFObjectHandle parse(const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); }

    // An indirect object from its text, as a reference to put into other text.
    std::string indirect(const std::string& text) { return ref(pdf.makeIndirectObject(parse(text))); }

    // A stream holding `data`. "/FlateDecode" compresses it; any other filter name is
    // written into the dictionary with the data left as it is.
    std::string stream(const std::string& data, const std::string& filter = "") {
        QPDFObjectHandle s = pdf.newStream(data);
        if (filter == "/FlateDecode") {
            Pl_Buffer out("deflated");
            Pl_Flate deflate("deflate", &out, Pl_Flate::a_deflate);
            deflate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
            deflate.finish();
            auto buffer = out.getBufferSharedPointer();
            s.replaceStreamData(std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()),
                                QPDFObjectHandle::newName(filter), QPDFObjectHandle::newNull());
        } else if (!filter.empty()) {
            s.replaceStreamData(data, QPDFObjectHandle::newName(filter), QPDFObjectHandle::newNull());
        }
        return ref(s);
    }

    static std::string ref(QPDFObjectHandle object) {
        return ::fmt::format("{} {} R", object.getObjectID(), object.getGeneration());
    }
};

}  // namespace korvelin::testing
