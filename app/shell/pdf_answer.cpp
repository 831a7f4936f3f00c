/*
 * Carries a parsed file from a child process to its parent as tagged bytes over a descriptor. The
 * write_answer() functions send a tag, counts, raw numbers and length-prefixed texts through a
 * buffering writer. decode() reads the same fields in the same order from an AnswerStream,
 * charging lines and text against bounds before it makes room for them. An answer counts only when
 * its end mark and then the end of the stream follow. A change to the fields on one side needs the
 * same change on the other, and in the sizes that answer_bytes() adds up.
 */
#include "shell/pdf_answer.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "bankfiles/ofx.hpp"
#include "bankfiles/xlsx.hpp"
#include "base/memory.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::shell {
namespace {

// The tag is an answer's first byte: E with a message, T with a table, or L with lines, which W
// with words may follow. Z closes each of them.
constexpr char kLinesTag = 'L';
constexpr char kTableTag = 'T';
constexpr char kWordsTag = 'W';
constexpr char kErrorTag = 'E';
constexpr char kEndTag = 'Z';
// The fixed bytes of one line: page, y, x and the text's length.
constexpr std::size_t kLineHead = 4 + 8 + 8 + 4;
// Of one page's box: its number, width and height; of one word: page, x0, x1, y, height
// and the text's length.
constexpr std::size_t kPageHead = 4 + 8 + 8;
// A line thus costs 24 bytes before its text, a page box 20 and a word 40. answer_bytes() counts
// with these, so they must keep up with write_lines() and write_words().
constexpr std::size_t kWordHead = 4 + 8 * 4 + 4;
// What the parent reads of a message at most.
constexpr std::size_t kMaxMessage = std::size_t{64} << 10;

// The answer goes out block by block as it is written.
class Answer {
public:
    explicit Answer(int to) : to_(to) {}
    void bytes(const void* data, std::size_t size) {
        const auto* from = static_cast<const char*>(data);
        // Whatever is buffered goes out first, which keeps the bytes in order even when a piece
        // larger than a block skips the buffer. With 65000 bytes waiting, a piece of 1000 would
        // pass 65536, so the 65000 are written and the 1000 start a new block.
        if (buffer_.size() + size > kBlock) flush();
        if (size > kBlock) {
            ok_ = ok_ && write_all(to_, std::string_view(from, size));
            return;
        }
        buffer_.append(from, size);
    }
    template <class T>
    void value(T v) {
        // The bytes go out in the machine's own order and at the width of `T`, so callers cast
        // each count to the exact type that the decoder reads.
        bytes(&v, sizeof v);
    }
    // A text with its length before it.
    void text(std::string_view text) {
        value(static_cast<std::uint32_t>(text.size()));
        bytes(text.data(), text.size());
    }
    bool finish() {
        // The last part of an answer, its end mark included, sits in the buffer until this flush.
        flush();
        return ok_;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    void flush() {
        // After one failed write nothing more is sent, since later bytes would follow a gap;
        // finish() reports the failure.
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
            // A signal before any byte was written is no failure, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only a part: of 10 bytes with 4 accepted, the loop goes on with the
        // other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

void write_message(Answer& answer, std::string_view message) {
    answer.value(kErrorTag);
    // decode_answer() refuses a message longer than this, so a long one is cut rather than lost
    // whole.
    answer.text(message.substr(0, kMaxMessage));
}

}  // namespace

bool write_answer(int fd, const Result<bankfiles::Table>& table) {
    Answer answer(fd);
    if (!table) {
        write_message(answer, table.error());
    } else {
        answer.value(kTableTag);
        answer.text(bankfiles::kind_name(table->kind));
        answer.text(bankfiles::encoding_name(table->encoding));
        answer.value(table->delimiter);
        answer.text(table->sheet);
        answer.value(static_cast<std::uint64_t>(table->sheets.size()));
        for (const std::string& sheet : table->sheets) answer.text(sheet);
        answer.value(static_cast<std::uint64_t>(table->rows.size()));
        for (const std::string& row : table->rows) answer.text(row);
    }
    // An error gets the end mark as well, so the reader can tell a finished answer from one cut
    // short.
    answer.value(kEndTag);
    return answer.finish();
}

namespace {

void write_lines(Answer& answer, const pdf::BandLines& lines) {
    answer.value(kLinesTag);
    answer.value(static_cast<std::uint32_t>(lines.size()));
    for (const std::vector<pdf::TextLine>& band : lines) {
        // An empty band is still sent, as a count of 0, so that each band keeps its position.
        answer.value(static_cast<std::uint64_t>(band.size()));
        for (const pdf::TextLine& line : band) {
            answer.value(static_cast<std::uint32_t>(line.page));
            answer.value(line.y);
            answer.value(line.x);
            answer.text(line.text);
        }
    }
}

void write_words(Answer& answer, const pdf::PageWords& words) {
    answer.value(kWordsTag);
    answer.value(static_cast<std::uint64_t>(words.pages.size()));
    for (const pdf::PageBox& page : words.pages) {
        answer.value(static_cast<std::uint32_t>(page.page));
        answer.value(page.width);
        answer.value(page.height);
    }
    answer.value(static_cast<std::uint64_t>(words.words.size()));
    for (const pdf::Word& word : words.words) {
        answer.value(static_cast<std::uint32_t>(word.page));
        answer.value(word.x0);
        answer.value(word.x1);
        answer.value(word.y);
        answer.value(word.height);
        answer.text(word.text);
    }
}

}  // namespace

bool write_answer(int fd, const Result<pdf::BandLines>& lines) {
    Answer answer(fd);
    if (!lines) {
        write_message(answer, lines.error());
    } else {
        write_lines(answer, *lines);
    }
    answer.value(kEndTag);
    return answer.finish();
}

bool write_answer(int fd, const Result<pdf::native::PdfText>& text) {
    Answer answer(fd);
    if (!text) {
        write_message(answer, text.error());
    } else {
        write_lines(answer, text->lines);
        // Missing words are shown by the missing tag alone: the end mark then comes straight after
        // the lines.
        if (text->words) write_words(answer, *text->words);
    }
    answer.value(kEndTag);
    return answer.finish();
}

bool AnswerStream::text(std::size_t size, std::string& out) {
    // Checked before the reserve, so a damaged length cannot ask for more memory than a whole
    // answer may take.
    if (size > most_) return false;
    out.clear();
    out.reserve(size);
    while (out.size() < size) {
        if (begin_ == end_ && !fill()) return false;
        // A text may span blocks: with 10 bytes wanted and 4 left in the block, it takes the 4,
        // refills and takes 6 more.
        const std::size_t n = std::min(size - out.size(), end_ - begin_);
        out.append(block_ + begin_, n);
        begin_ += n;
    }
    return true;
}

// One more byte makes this false, and so do a passed deadline and an overlong answer. It may wait,
// as the end shows only when the writer's side is closed.
bool AnswerStream::at_end() { return begin_ == end_ && !fill() && state_ == Reading::whole; }

void AnswerStream::drain() {
    // Unread bytes are dropped and reading goes on until fill() gives up, so the state is no
    // longer open afterwards.
    begin_ = end_;
    while (fill()) begin_ = end_;
}

bool AnswerStream::fill() {
    // Refilling starts the block over, so callers come here only when they have used or given up
    // all that was in it.
    begin_ = end_ = 0;
    while (state_ == Reading::open) {
        if (give_up_()) {
            state_ = Reading::past_deadline;
            break;
        }
        pollfd ready{from_, POLLIN, 0};
        // The wait lasts a second at most, so give_up_() is asked again even while the writer
        // stays silent.
        const int polled = ::poll(&ready, 1, 1000);
        if (polled < 0 && errno != EINTR) {
            state_ = Reading::whole;
            break;
        }
        if (polled <= 0) continue;
        const ssize_t n = ::read(from_, block_, sizeof block_);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // The end of the stream and a read error both stop here; an answer cut by either is
            // recognised by its missing fields or end mark.
            state_ = Reading::whole;
            break;
        }
        // With a bound of 100 and 90 bytes taken, a read of 10 passes, while one of 11 ends the
        // reading and none of its bytes are used.
        if (total_ + static_cast<std::size_t>(n) > most_) {
            state_ = Reading::too_long;
            break;
        }
        total_ += static_cast<std::size_t>(n);
        end_ = static_cast<std::size_t>(n);
        return true;
    }
    return false;
}

std::size_t answer_bytes(const AnswerBounds& bounds, std::size_t band_count) {
    // The lines' answer with the pages' words, or a message's, whichever may be longer
    // (a table's rows and sheets cost less than lines); then the end mark.
    const std::size_t words = 1 + 8 + 8 + bounds.words * (kPageHead + kWordHead);
    // Two bands, 10 lines, 100 bytes of text and 5 words make 1 + 4 + 16 + 240 + 100 + 317 = 678;
    // the message's 65541 is larger, so the result is 65542. The words' texts add nothing, because
    // decode_words() charges them to the text that the lines left over.
    return std::max(1 + 4 + band_count * 8 + bounds.lines * kLineHead + bounds.text + words, 1 + 4 + kMaxMessage) + 1;
}

namespace {

// What is left of an answer's bounds as it is decoded.
struct Left {
    std::size_t lines;
    std::size_t text;
};

// A text with its length before it, within what is left of the bound of text.
bool bounded_text(AnswerStream& in, Left& left, std::string& out, Decoded& decoded) {
    std::uint32_t length = 0;
    if (!in.value(length)) return false;
    // Compared before the subtraction, which would wrap round below zero. Only a passed bound sets
    // `too_large`; false without it means a cut answer.
    if (length > left.text) {
        decoded.too_large = true;
        return false;
    }
    left.text -= length;
    return in.text(length, out);
}

// A count of lines (rows, sheets) within what is left of their bound.
bool bounded_count(AnswerStream& in, Left& left, std::size_t& count, Decoded& decoded) {
    std::uint64_t claimed = 0;
    if (!in.value(claimed)) return false;
    // Compared at its full 64 bits, before the narrowing and before the caller resizes a list to
    // it.
    if (claimed > left.lines) {
        decoded.too_large = true;
        return false;
    }
    count = static_cast<std::size_t>(claimed);
    left.lines -= count;
    return true;
}

// A table's answer after its tag; none when it is cut, malformed or past its bounds.
std::optional<bankfiles::Table> decode_table(AnswerStream& in, const AnswerBounds& bounds, Decoded& decoded) {
    // Sheets and rows draw on one bound of lines, and the kind, the encoding and the sheet names
    // on the same bound of text as the rows.
    Left left{bounds.lines, bounds.text};
    bankfiles::Table table;
    std::string word;
    if (!bounded_text(in, left, word, decoded)) return std::nullopt;
    const std::optional<bankfiles::FileKind> kind = bankfiles::kind_named(word);
    // `word` holds the kind's name until here and is then reused for the encoding's; a name that
    // matches neither list makes the answer malformed.
    if (!kind || !bounded_text(in, left, word, decoded)) return std::nullopt;
    const std::optional<bankfiles::Encoding> encoding = bankfiles::encoding_named(word);
    if (!encoding || !in.value(table.delimiter) || !bounded_text(in, left, table.sheet, decoded)) return std::nullopt;
    table.kind = *kind;
    table.encoding = *encoding;
    std::size_t count = 0;
    if (!bounded_count(in, left, count, decoded)) return std::nullopt;
    table.sheets.resize(count);
    for (std::string& sheet : table.sheets)
        if (!bounded_text(in, left, sheet, decoded)) return std::nullopt;
    if (!bounded_count(in, left, count, decoded)) return std::nullopt;
    // The claimed count is within the bound: the list takes its room once, on huge pages
    // where it is long.
    table.rows.resize(count);
    memory::advise_huge_pages(table.rows.data(), table.rows.capacity() * sizeof(std::string));
    for (std::string& row : table.rows)
        if (!bounded_text(in, left, row, decoded)) return std::nullopt;
    return table;
}

// The pages' words after their tag; none when they are cut, malformed or past their bounds.
std::optional<pdf::PageWords> decode_words(AnswerStream& in, const AnswerBounds& bounds, std::size_t& text_left,
                                           Decoded& decoded) {
    // `lines` counts page boxes and words together here: with a bound of 1000, 10 pages leave room
    // for 990 words.
    Left left{bounds.words, text_left};
    pdf::PageWords words;
    std::size_t count = 0;
    if (!bounded_count(in, left, count, decoded)) return std::nullopt;
    words.pages.resize(count);
    for (pdf::PageBox& page : words.pages) {
        std::uint32_t number = 0;
        if (!in.value(number) || !in.value(page.width) || !in.value(page.height)) return std::nullopt;
        page.page = number;
    }
    if (!bounded_count(in, left, count, decoded)) return std::nullopt;
    words.words.resize(count);
    memory::advise_huge_pages(words.words.data(), words.words.capacity() * sizeof(pdf::Word));
    for (pdf::Word& word : words.words) {
        std::uint32_t page = 0;
        if (!in.value(page) || !in.value(word.x0) || !in.value(word.x1) || !in.value(word.y) || !in.value(word.height) ||
            !bounded_text(in, left, word.text, decoded))
            return std::nullopt;
        word.page = page;
    }
    text_left = left.text;
    return words;
}

Decoded decode_answer(AnswerStream& in, std::size_t band_count, const AnswerBounds& bounds) {
    Decoded decoded;
    char tag = 0;
    // Each early return from here on leaves `answer` unset, which means the bytes could not be
    // used.
    if (!in.value(tag)) return decoded;
    if (tag == kErrorTag) {
        std::uint32_t size = 0;
        std::string message;
        if (!in.value(size) || size > kMaxMessage || !in.text(size, message)) return decoded;
        // The child's refusal is itself a decoded answer, one that holds an error.
        decoded.answer = Result<ChildAnswer>(fail(std::move(message)));
    } else if (tag == kTableTag) {
        std::optional<bankfiles::Table> table = decode_table(in, bounds, decoded);
        if (!table) return decoded;
        decoded.answer = Result<ChildAnswer>(ChildAnswer(std::move(*table)));
    } else if (tag == kLinesTag) {
        std::uint32_t count = 0;
        // The bands are matched to the request by position, so any other count makes the answer
        // useless.
        if (!in.value(count) || count != band_count) return decoded;
        pdf::BandLines lines(band_count);
        std::size_t lines_left = bounds.lines;
        std::size_t text_left = bounds.text;
        for (std::vector<pdf::TextLine>& band : lines) {
            std::uint64_t size = 0;
            if (!in.value(size)) return decoded;
            if (size > lines_left) {
                decoded.too_large = true;
                return decoded;
            }
            lines_left -= static_cast<std::size_t>(size);
            // The claimed count is within the bound: the list takes its room once, on
            // huge pages where it is long.
            band.reserve(static_cast<std::size_t>(size));
            // The advice comes between the reserve and the resize, before the elements first write
            // to that memory.
            memory::advise_huge_pages(band.data(), band.capacity() * sizeof(pdf::TextLine));
            band.resize(static_cast<std::size_t>(size));
            for (pdf::TextLine& line : band) {
                std::uint32_t page = 0;
                std::uint32_t length = 0;
                if (!in.value(page) || !in.value(line.y) || !in.value(line.x) || !in.value(length)) return decoded;
                if (length > text_left) {
                    decoded.too_large = true;
                    return decoded;
                }
                text_left -= length;
                if (!in.text(length, line.text)) return decoded;
                line.page = page;
            }
        }
        pdf::native::PdfText text{std::move(lines), std::nullopt};
        char next = 0;
        if (!in.value(next)) return decoded;
        if (next == kWordsTag) {
            text.words = decode_words(in, bounds, text_left, decoded);
            if (!text.words || !in.value(next)) return decoded;
        }
        // This branch has already read the byte after its body to look for words, so it checks the
        // end itself and returns; an error and a table are checked below.
        if (next != kEndTag || !in.at_end()) return decoded;
        decoded.answer = Result<ChildAnswer>(ChildAnswer(std::move(text)));
        return decoded;
    } else {
        return decoded;
    }
    char end = 0;
    // A body that decoded well is still dropped when the end mark is missing or bytes follow it.
    if (!in.value(end) || end != kEndTag || !in.at_end()) decoded.answer.reset();
    return decoded;
}

}  // namespace

Decoded decode(AnswerStream& in, std::size_t band_count, const AnswerBounds& bounds) {
    Decoded decoded = decode_answer(in, band_count, bounds);
    // An answer that ran past its bytes is past its bounds too, wherever it stopped.
    if (in.state() == Reading::too_long) {
        decoded.answer.reset();
        decoded.too_large = true;
    }
    return decoded;
}

AnswerBounds table_answer_bounds() {
    // The head: the kind, the encoding, the delimiter and a spreadsheet's sheet names.
    constexpr std::size_t kHeadRoom = std::size_t{1} << 20;
    AnswerBounds bounds;
    bounds.lines = std::max(bounds.lines, bankfiles::kMaxRows + 1);
    // No file kind is passed in, so the text must fit the largest of the formats' limits.
    bounds.text = std::max<std::size_t>({3 * pdf::kMaxStatementBytes, bankfiles::XlsxBounds{}.table_bytes,
                                         bankfiles::OfxBounds{}.answer_bytes}) +
                  kHeadRoom;
    return bounds;
}

}  // namespace korvelin::shell
