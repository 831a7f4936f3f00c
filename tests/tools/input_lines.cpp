#include "input_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/memory.hpp"

namespace korvelin::stand {
namespace {

// A line past one block is a file's call: it is given this much room at once, so that
// its megabytes are not copied again at every doubling. Room never written costs no memory.
constexpr std::size_t kLongLineRoom = std::size_t{64} << 20;

// Appends to a line that may grow to many megabytes; new room is asked for on huge pages
// before it is written, one fault for each 2 MiB.
void append(std::string& line, const char* from, std::size_t size, std::size_t block) {
    if (line.size() + size > line.capacity()) {
        const std::size_t least = line.size() + size;
        line.reserve(std::max({least, 2 * line.capacity(), least > block ? kLongLineRoom : std::size_t{0}}));
        memory::advise_huge_pages(line.data() + line.size(), line.capacity() - line.size());
    }
    line.append(from, size);
}

}  // namespace

// Not value-initialised: the block's pages are written by the reads alone.
InputLines::InputLines(int fd) : fd_(fd), block_(new char[kBlock]) {}

bool InputLines::next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_) {
            if (ended_) return any;
            const ssize_t n = ::read(fd_, block_.get(), kBlock);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ended_ = true;
                return any;
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        any = true;
        const char* from = block_.get() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        const std::size_t size = newline ? static_cast<std::size_t>(newline - from) : end_ - begin_;
        append(line, from, size, kBlock);
        begin_ += size;
        if (newline) {
            ++begin_;
            return true;
        }
    }
}

}  // namespace korvelin::stand
