// extract-lines [--processor-seconds N] [--open-after-box | --spin-after-box] FILE.pdf: the text layer's
// lines, one a row as "page<TAB>y<TAB>x<TAB>text", the numbers with six decimals, for
// scripts and for looking at a statement by hand. Exit status 1 with the message on
// standard error when the file cannot be read. The file is read as the program reads it:
// in the reading child, under its limits; for the tests of the child, under a processor
// limit of N seconds, or (in a build with the child's test entry) with a child that tries
// to open a file once it is boxed, or one that spins until its processor limit ends it.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "shell/pdf_child.hpp"
#include "tools/fixed_six.hpp"

namespace {

// The rows go out through one buffer of their own as they are written: a long
// statement's text is never held whole beside its lines.
class RowWriter {
public:
    ~RowWriter() { flush(); }

    void text(std::string_view s) {
        if (s.size() > kSize - used_) flush();
        if (s.size() > kSize) {
            std::fwrite(s.data(), 1, s.size(), stdout);
            return;
        }
        s.copy(buffer_ + used_, s.size());
        used_ += s.size();
    }
    void number(unsigned v) {
        char digits[16];
        text(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
    }
    // As printf's "%f" writes it.
    void number(double v) {
        char digits[korvelin::testing::kFixedSixRoom];
        text(std::string_view(digits, korvelin::testing::write_fixed_six(v, digits)));
    }
    void flush() {
        std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;
    char buffer_[kSize];
    std::size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // The tool lives to hold one statement's lines: a long one's take megabytes at once.
    korvelin::shell::grow_heap_on_huge_pages();
    korvelin::shell::ChildLimits limits;
    auto entry = korvelin::shell::ChildEntry::read;
    int at = 1;
    for (; at + 1 < argc; ++at) {
        const std::string_view option = argv[at];
        if (option == "--open-after-box") {
            entry = korvelin::shell::ChildEntry::open_after_box;
            continue;
        }
        if (option == "--spin-after-box") {
            entry = korvelin::shell::ChildEntry::spin_after_box;
            continue;
        }
        if (option == "--processor-seconds" && at + 2 < argc) {
            const std::string_view seconds = argv[++at];
            const auto parsed = std::from_chars(seconds.data(), seconds.data() + seconds.size(), limits.processor_seconds);
            if (parsed.ec != std::errc() || limits.processor_seconds <= 0) break;
        } else {
            break;
        }
    }
    if (at + 1 != argc) {
        std::cerr << "использование: extract-lines [--processor-seconds N] [--open-after-box | --spin-after-box] "
                     "FILE.pdf\n";
        return 2;
    }
    auto lines = korvelin::shell::read_pdf_in_child(korvelin::pdf::PdfFile{argv[at], std::nullopt}, {std::nullopt},
                                                    limits, entry);
    if (!lines) {
        std::cerr << lines.error() << "\n";
        return 1;
    }
    static RowWriter out;
    for (const auto& line : lines->front()) {
        out.number(line.page);
        out.text("\t");
        out.number(line.y);
        out.text("\t");
        out.number(line.x);
        out.text("\t");
        out.text(line.text);
        out.text("\n");
    }
    out.flush();
    return 0;
}
