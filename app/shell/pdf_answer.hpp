#pragma once
// The reading child's answer on its pipe, written by the child and decoded by the
// parent as it arrives, tagged by its kind. A PDF's lines: 'L', the number of bands, then
// for each band its count of lines and each line as page, y, x (the doubles' own bytes,
// so numbers come back exact) and its text with its length; when the pages' words were
// asked for, then 'W', the count of pages and each page's number, width and height, the
// count of words and each word as page, x0, x1, y, height and its text. A bank file's table: 'T', its
// kind, encoding, delimiter, the sheet read and every sheet's name, then its count of rows
// and each row with its length. Or 'E' and the message with its length. Then 'Z', so that
// an answer cut short is told from a whole one.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/reader.hpp"

namespace korvelin::shell {

// What an honest statement's answer can be: its lines (a table's rows and sheets count as lines) over all bands together, and the
// bytes of their text. The line bound is computed from the densest rows any layout draws
// within the text layer's bounds of work (20,000,000 operations a document) and glyphs
// (10,000,000): each long layout of the test builder read at the most pages the text
// layer reads, over the three bands an import asks for (bench_glyph_bound_statements: the
// pages from the glyphs the builder's PDF shows, cut where the work bound stops the file,
// the lines from reading it; make-tbank-statement --pages N [--dense] writes the T-Bank
// ones for extract-lines):
//   T-Bank of its densest rows (a one-word description, no card cell), 9,371 pages (its
//     work bound comes first): 1,621,196 lines, 173 a page — the densest;
//   Yandex, 5,933 pages (its work bound comes first): 1,507,000 lines;
//   T-Bank, 7,083 pages (the glyph bound, 9,999,960 glyphs): 1,367,032 lines;
//   the invented long statement, 3,683 pages (the glyph bound): 739,669 lines;
// and every layout's own statement, its pages drawn again up to the bound that stops it,
// gives fewer than the densest (the same benchmark). The bound is the densest's lines with
// some 5 % of room, 1,700,000, which keeps what the parent decodes (56 bytes a line, its
// text beside) within some 160 MB whatever the child sends (bench_pdf_child_limits).
// The pages' words, asked for only where a PDF of any bank may be read through a profile,
// are bounded apart: a statement's page holds a few hundred words, so a million is some
// 3,000 full pages, and at most 72 MB in the parent, their text within the bound of text.
struct AnswerBounds {
    std::size_t lines = 1'700'000;
    std::size_t text = std::size_t{64} << 20;
    std::size_t words = 1'000'000;
};

// The most a table's answer carries, from the file's own bounds, so that every file within
// them is read: its rows and the head, and the most text a file of a statement's size
// becomes in UTF-8. A single-byte code page's «№», «…» or box-drawing character takes
// three bytes there (UTF-16 takes at most three for two), a cell's separator stands where
// the file had its delimiter or «=», and a spreadsheet's or OFX file's table is bounded
// by its own reader within the same text.
AnswerBounds table_answer_bounds();

// Writes all the bytes, whatever the pipe takes at a time; false when a write fails.
bool write_all(int fd, std::string_view bytes);

// The child's answer: the lines of every band, or the reader's message. False when it
// could not be written whole.
bool write_answer(int fd, const Result<pdf::BandLines>& lines);
// The same with the pages' words after the lines, when they were read.
bool write_answer(int fd, const Result<pdf::native::PdfText>& text);
// The same for a bank file's table.
bool write_answer(int fd, const Result<bankfiles::Table>& table);

// What the child answered, by its kind: a PDF's lines (and its pages' words when asked
// for), or a table's rows.
using ChildAnswer = std::variant<pdf::native::PdfText, bankfiles::Table>;

// How reading the child's answer ended.
enum class Reading { open, whole, too_long, past_deadline };

// Whether the child is to be waited for no longer: asked at least once a second while its
// answer is awaited.
using GiveUp = std::function<bool()>;

// The child's answer read from the pipe as it arrives, a block at a time, so the parent
// never holds the answer whole beside the lines it decodes from it. Reading stops when the
// child closes the pipe, `give_up` says so (past_deadline) or the answer grows past its bound.
class AnswerStream {
public:
    // Reads no more than `most` bytes of answer.
    AnswerStream(int from, GiveUp give_up, std::size_t most) : from_(from), give_up_(std::move(give_up)), most_(most) {}

    template <class T>
    bool value(T& v) {
        auto* to = reinterpret_cast<char*>(&v);
        std::size_t wanted = sizeof v;
        while (wanted > 0) {
            if (begin_ == end_ && !fill()) return false;
            const std::size_t n = std::min(wanted, end_ - begin_);
            std::memcpy(to, block_ + begin_, n);
            begin_ += n;
            to += n;
            wanted -= n;
        }
        return true;
    }
    // The text takes its room once: the caller has checked the claimed length against the
    // answer's bound of text, so a length the child only claims takes room only within it.
    bool text(std::size_t size, std::string& out);
    // Whether the answer has ended here: nothing follows before the child closes the pipe.
    bool at_end();
    // What is left of the answer is read and let go, as far as the bound and `give_up` allow.
    void drain();
    Reading state() const { return state_; }

private:
    // The next block into the buffer; false once the answer can be read no further.
    bool fill();

    int from_;
    GiveUp give_up_;
    std::size_t most_;
    char block_[1 << 16];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t total_ = 0;
    Reading state_ = Reading::open;
};

// The most bytes an answer within `bounds` takes on the pipe.
std::size_t answer_bytes(const AnswerBounds& bounds, std::size_t band_count);

// What the parent made of the child's answer.
struct Decoded {
    // A whole answer, or the child's message as the error; none when the answer was cut,
    // malformed or past its bounds.
    std::optional<Result<ChildAnswer>> answer;
    // More lines or text than an honest statement gives: decoding stopped there.
    bool too_large = false;
};

// Decodes the answer as it arrives, each line once into its final place; a count or a
// length the child claims takes room only within the bounds. A PDF's answer has
// `band_count` bands.
Decoded decode(AnswerStream& in, std::size_t band_count, const AnswerBounds& bounds = {});

}  // namespace korvelin::shell
