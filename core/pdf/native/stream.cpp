#include "pdf/native/stream.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <exception>
#include <memory>
#include <stdexcept>

namespace korvelin::pdf::native {

namespace {

// Collects decoded data and stops the decoding once it would pass the limit.
class LimitedSink : public Pipeline {
public:
    LimitedSink(std::string& out, std::size_t limit) : Pipeline("limited sink", nullptr), out_(out), limit_(limit) {}

    void write(unsigned char const* data, size_t len) override {
        if (len > limit_ - out_.size()) {
            too_large_ = true;
            throw std::length_error("decoded stream too large");
        }
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}

    bool too_large() const { return too_large_; }

private:
    std::string& out_;
    std::size_t limit_;
    bool too_large_ = false;
};

}  // namespace

Decoding append_decoded(QPDFObjectHandle stream, std::string& out, std::size_t limit) {
    if (out.size() > limit) return Decoding::too_large;
    LimitedSink sink(out, limit);
    bool filtered = false;
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_all, true, false);
    } catch (const std::exception&) {
        ok = false;
    }
    if (sink.too_large()) return Decoding::too_large;
    // An unsupported filter hands the stored bytes on unfiltered: that is no decoding.
    if (!ok || !filtered) return Decoding::failed;
    return Decoding::done;
}

std::string stored_data(QPDFObjectHandle stream) {
    try {
        std::shared_ptr<Buffer> data = stream.getRawStreamData();
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace korvelin::pdf::native
