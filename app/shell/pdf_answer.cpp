#include "shell/pdf_answer.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "pdf/native/budget.hpp"

namespace korvelin::shell {
namespace {

constexpr char kLinesTag = 'L';
constexpr char kErrorTag = 'E';
constexpr char kEndTag = 'Z';
// The fixed bytes of one line: page, y, x and the text's length.
constexpr std::size_t kLineHead = 4 + 8 + 8 + 4;
// What the parent reads of a message at most.
constexpr std::size_t kMaxMessage = std::size_t{64} << 10;

// The answer goes out block by block as it is written.
class Answer {
public:
    explicit Answer(int to) : to_(to) {}
    void bytes(const void* data, std::size_t size) {
        const auto* from = static_cast<const char*>(data);
        if (buffer_.size() + size > kBlock) flush();
        if (size > kBlock) {
            ok_ = ok_ && write_all(to_, std::string_view(from, size));
            return;
        }
        buffer_.append(from, size);
    }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
    bool finish() {
        flush();
        return ok_;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    void flush() {
        ok_ = ok_ && write_all(to_, buffer_);
        buffer_.clear();
    }
    int to_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool write_answer(int fd, const Result<pdf::BandLines>& lines) {
    Answer answer(fd);
    if (!lines) {
        const std::string& message = lines.error();
        answer.value(kErrorTag);
        answer.value(static_cast<std::uint32_t>(std::min(message.size(), kMaxMessage)));
        answer.bytes(message.data(), std::min(message.size(), kMaxMessage));
    } else {
        answer.value(kLinesTag);
        answer.value(static_cast<std::uint32_t>(lines->size()));
        for (const std::vector<pdf::TextLine>& band : *lines) {
            answer.value(static_cast<std::uint64_t>(band.size()));
            for (const pdf::TextLine& line : band) {
                answer.value(static_cast<std::uint32_t>(line.page));
                answer.value(line.y);
                answer.value(line.x);
                answer.value(static_cast<std::uint32_t>(line.text.size()));
                answer.bytes(line.text.data(), line.text.size());
            }
        }
    }
    answer.value(kEndTag);
    return answer.finish();
}

bool AnswerStream::text(std::size_t size, std::string& out) {
    if (size > kMaxAnswer) return false;
    out.clear();
    while (out.size() < size) {
        if (begin_ == end_ && !fill()) return false;
        const std::size_t n = std::min(size - out.size(), end_ - begin_);
        out.append(block_ + begin_, n);
        begin_ += n;
    }
    return true;
}

bool AnswerStream::at_end() { return begin_ == end_ && !fill() && state_ == Reading::whole; }

void AnswerStream::drain() {
    begin_ = end_;
    while (fill()) begin_ = end_;
}

bool AnswerStream::fill() {
    begin_ = end_ = 0;
    while (state_ == Reading::open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            state_ = Reading::past_deadline;
            break;
        }
        pollfd ready{from_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR) {
            state_ = Reading::whole;
            break;
        }
        if (polled <= 0) continue;
        const ssize_t n = ::read(from_, block_, sizeof block_);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            state_ = Reading::whole;
            break;
        }
        if (total_ + static_cast<std::size_t>(n) > kMaxAnswer) {
            state_ = Reading::too_long;
            break;
        }
        total_ += static_cast<std::size_t>(n);
        end_ = static_cast<std::size_t>(n);
        return true;
    }
    return false;
}

std::optional<Result<pdf::BandLines>> decode(AnswerStream& in, std::size_t band_count) {
    char tag = 0;
    if (!in.value(tag)) return std::nullopt;
    std::optional<Result<pdf::BandLines>> decoded;
    if (tag == kErrorTag) {
        std::uint32_t size = 0;
        std::string message;
        if (!in.value(size) || size > kMaxMessage || !in.text(size, message)) return std::nullopt;
        decoded = Result<pdf::BandLines>(fail(std::move(message)));
    } else if (tag == kLinesTag) {
        std::uint32_t count = 0;
        if (!in.value(count) || count != band_count) return std::nullopt;
        pdf::BandLines lines(band_count);
        for (std::vector<pdf::TextLine>& band : lines) {
            std::uint64_t size = 0;
            if (!in.value(size) || size > pdf::native::kDocumentGlyphs || size > kMaxAnswer / kLineHead)
                return std::nullopt;
            // Room for what a usual statement holds; a claimed count past it grows as lines arrive.
            band.reserve(std::min<std::uint64_t>(size, std::uint64_t{1} << 16));
            for (std::uint64_t i = 0; i < size; ++i) {
                pdf::TextLine line;
                std::uint32_t page = 0;
                std::uint32_t length = 0;
                if (!in.value(page) || !in.value(line.y) || !in.value(line.x) || !in.value(length) ||
                    !in.text(length, line.text))
                    return std::nullopt;
                line.page = page;
                band.push_back(std::move(line));
            }
        }
        decoded = Result<pdf::BandLines>(std::move(lines));
    } else {
        return std::nullopt;
    }
    char end = 0;
    if (!in.value(end) || end != kEndTag || !in.at_end()) return std::nullopt;
    return decoded;
}

}  // namespace korvelin::shell
