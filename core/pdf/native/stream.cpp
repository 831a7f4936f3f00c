#include "pdf/native/stream.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

namespace korvelin::pdf::native {

namespace {

// Most of a stream kept while it is first decoded.
constexpr std::size_t kKeptWhileDecoding = std::size_t{4} << 20;

// Collects decoded data, or only counts it when there is nowhere to put it, and stops
// the decoding once it would pass the limit. Past `keep` bytes it lets go of what it
// collected and only counts on.
class LimitedSink : public Pipeline {
public:
    LimitedSink(std::string* out, std::size_t limit, std::size_t keep = kMaxDecodedStream)
        : Pipeline("limited sink", nullptr), out_(out), limit_(limit), keep_(keep) {}

    void write(unsigned char const* data, size_t len) override {
        if (len > limit_ - size_) {
            size_ = limit_;
            too_large_ = true;
            throw std::length_error("decoded stream too large");
        }
        size_ += len;
        if (!out_) return;
        if (size_ > keep_) {
            std::string().swap(*out_);
            out_ = nullptr;
            return;
        }
        try {
            out_->append(reinterpret_cast<const char*>(data), len);
        } catch (const std::bad_alloc&) {
            out_of_memory_ = true;  // qpdf takes what a sink throws for a failed decoding
            throw;
        }
    }
    void finish() override {}

    bool too_large() const { return too_large_; }
    bool out_of_memory() const { return out_of_memory_; }
    std::size_t size() const { return size_; }

private:
    std::string* out_;
    std::size_t limit_;
    std::size_t keep_;
    std::size_t size_ = 0;
    bool too_large_ = false;
    bool out_of_memory_ = false;
};

Decoding pipe(QPDFObjectHandle stream, LimitedSink& sink) {
    bool filtered = false;
    bool ok = false;
    try {
        // Warnings are not suppressed: qpdf's own running out of memory is told by one alone.
        ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_all, false, false);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        ok = false;
    }
    if (sink.out_of_memory()) throw std::bad_alloc();
    if (sink.too_large()) return Decoding::too_large;
    // An unsupported filter hands the stored bytes on unfiltered: that is no decoding.
    if (!ok || !filtered) return Decoding::failed;
    return Decoding::done;
}

}  // namespace

Decoding measure_decoded(QPDFObjectHandle stream, std::size_t& size, std::size_t limit) {
    LimitedSink sink(nullptr, limit);
    const Decoding result = pipe(stream, sink);
    size = sink.size();
    return result;
}

Decoding append_decoded(QPDFObjectHandle stream, std::string& out, std::size_t limit) {
    if (out.size() > limit) return Decoding::too_large;
    LimitedSink sink(&out, limit - out.size());
    return pipe(stream, sink);
}

std::optional<std::string> decode_spending(QPDFObjectHandle stream, Budget& budget, std::size_t limit) {
    // A page's content is decoded once and kept as it comes. Data past a few megabytes,
    // or more than the budget could take, is only counted on: a stream standing for
    // gigabytes is refused without growing a buffer for it, and one within the budget is
    // decoded a second time into room of its exact size.
    std::string data;
    LimitedSink sink(&data, limit, std::min(kKeptWhileDecoding, decoded_bytes_affordable(budget)));
    const Decoding decoded = pipe(stream, sink);
    if (decoded == Decoding::too_large) throw BudgetExceeded{stream_too_large_reason()};
    const std::size_t size = sink.size();
    spend_decoded_bytes(budget, size);
    if (decoded == Decoding::failed) return std::nullopt;
    if (data.size() == size) return data;
    data.clear();
    data.reserve(size);
    if (append_decoded(stream, data, limit) != Decoding::done) return std::nullopt;
    return data;
}

std::string stored_data(QPDFObjectHandle stream) {
    try {
        std::shared_ptr<Buffer> data = stream.getRawStreamData();
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace korvelin::pdf::native
