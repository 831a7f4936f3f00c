/*
 * Builds whole PDF files as byte strings from maps of numbered objects. Each builder starts from
 * the one-page layout, replaces or adds object bodies, and hands the result to the writer, which
 * emits the plain objects, an optional compressed object stream and the cross-reference stream
 * that locates them. Large bodies are producers, functions that push pieces into a callback, so
 * millions of repeats reach the deflater without being held expanded. A layout must be complete
 * before it is written, because offsets, lengths and indexes are computed from its final contents.
 */
#include "support/crafted_pdf.hpp"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace korvelin::testing {
namespace {

// Deflates what `produce` writes, piece by piece: the expanded data is never held whole.
std::string deflated(const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
    Pl_Buffer buffer("deflated");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    produce([&](std::string_view piece) {
        flate.write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    });
    // Finishing flushes the last deflated bytes and completes the buffer, which gives up its data
    // only after that.
    flate.finish();
    auto out = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

// `count` copies of `item`, written in pieces.
void repeat(const std::function<void(std::string_view)>& write, std::string_view item, std::size_t count) {
    std::string piece;
    for (std::size_t i = 0; i < 4096; ++i) piece += item;
    // Whole blocks of 4096 copies go first, then a prefix of the block for the rest: 10,000,000
    // copies of "0 " make 2441 blocks and a tail of 1664 copies, 3328 bytes. A count of zero
    // writes an empty piece.
    std::size_t left = count;
    for (; left >= 4096; left -= 4096) write(piece);
    write(std::string_view(piece).substr(0, left * item.size()));
}

// An array of `count` copies of `item` as an object's body.
std::function<void(const std::function<void(std::string_view)>&)> array_of(std::string item, std::size_t count) {
    // The item is captured by value because the producer runs long after this call has returned.
    return [item = std::move(item), count](const std::function<void(std::string_view)>& write) {
        write("[");
        repeat(write, item, count);
        write("]");
    };
}

using Body = std::function<void(const std::function<void(std::string_view)>&)>;

Body text(std::string body) {
    return [body = std::move(body)](const std::function<void(std::string_view)>& write) { write(body); };
}

// A file of plain objects, objects in one object stream (when any), and a
// cross-reference stream of `xref_size` entries (at least as many as objects).
struct Layout {
    // Keyed by object number. A number belongs in one of the two maps only: with both, the
    // cross-reference entry would point at the plain copy.
    std::map<int, std::string> plain;
    std::map<int, Body> in_stream;
    // Zero asks for just enough entries to cover the highest object number.
    std::size_t xref_size = 0;
};

// The writer gives these two numbers to its own streams, so a layout must not use them for its
// objects.
constexpr int kObjectStream = 20;
constexpr int kXrefStream = 21;

// Works in file order, noting the length of the output before each object as its offset. The
// cross-reference stream comes last because it needs the offsets of everything, its own included.
std::string write_file(const Layout& layout) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : layout.plain) {
        offsets[number] = out.size();
        out += ::fmt::format("{} 0 obj\n{}\nendobj\n", number, body);
    }
    std::map<int, int> index_in_stream;
    if (!layout.in_stream.empty()) {
        // The header names each object and its offset after /First; bodies are
        // separated by a line feed. Offsets need the bodies' sizes, so they are measured first.
        std::vector<std::size_t> sizes;
        for (const auto& [number, body] : layout.in_stream) {
            std::size_t size = 0;
            // Each body runs twice, here into a counter and later into the deflater, so a producer
            // must yield the same bytes every time. The one added to the size is the separating
            // line feed.
            body([&](std::string_view piece) { size += piece.size(); });
            sizes.push_back(size + 1);
        }
        std::string header;
        std::size_t at = 0;
        int index = 0;
        for (const auto& [number, body] : layout.in_stream) {
            // With a 54-byte font as object 5 followed by object 7, the header is "5 0 7 55 " and
            // its 9 bytes become /First.
            header += ::fmt::format("{} {} ", number, at);
            at += sizes[static_cast<std::size_t>(index)];
            // The map's ascending order sets the index, and the loop that writes the bodies must
            // walk the same map for the indexes and offsets to hold.
            index_in_stream[number] = index++;
        }
        const std::string data = deflated([&](const std::function<void(std::string_view)>& write) {
            write(header);
            for (const auto& [number, body] : layout.in_stream) {
                body(write);
                write("\n");
            }
        });
        offsets[kObjectStream] = out.size();
        out += ::fmt::format("{} 0 obj\n<< /Type /ObjStm /N {} /First {} /Filter /FlateDecode /Length {} >>\nstream\n",
                             kObjectStream, layout.in_stream.size(), header.size(), data.size());
        out += data;
        out += "\nendstream\nendobj\n";
    }
    // Taken before the stream is built: it serves both as the stream's own entry and as the
    // startxref value.
    const std::size_t xref_at = out.size();
    offsets[kXrefStream] = xref_at;
    int last = kXrefStream;
    if (!layout.plain.empty()) last = std::max(last, layout.plain.rbegin()->first);
    // The table always reaches the last object. A one-page layout with no size of its own gets 22
    // entries, numbers 0 to 21.
    const std::size_t size = std::max<std::size_t>(layout.xref_size, static_cast<std::size_t>(last) + 1);
    // Entries of /W [1 4 2]: type, offset or object stream, generation or index.
    const auto entry = [](int type, std::uint32_t field, std::uint16_t second) {
        // Seven bytes with the numbers in big-endian order: type 1 at offset 300 (0x012C) gives 01
        // 00 00 01 2C 00 00.
        std::string e(7, '\0');
        e[0] = static_cast<char>(type);
        for (int i = 0; i < 4; ++i) e[1 + i] = static_cast<char>((field >> (8 * (3 - i))) & 0xFF);
        e[5] = static_cast<char>(second >> 8);
        e[6] = static_cast<char>(second & 0xFF);
        return e;
    };
    const std::string data = deflated([&](const std::function<void(std::string_view)>& write) {
        for (int n = 0; n <= last; ++n) {
            // Every number from 0 to the last needs an entry, since a reader finds an object's
            // entry by its position. The object stream and the cross-reference stream are found
            // among the offsets too.
            if (auto plain = offsets.find(n); plain != offsets.end()) {
                write(entry(1, static_cast<std::uint32_t>(plain->second), 0));
            } else if (auto packed = index_in_stream.find(n); packed != index_in_stream.end()) {
                write(entry(2, kObjectStream, static_cast<std::uint16_t>(packed->second)));
            } else {
                // Gaps in the numbering become free entries; object 0 heads the free list with
                // generation 65535.
                write(entry(0, 0, n == 0 ? 65535 : 0));
            }
        }
        // Seven zero bytes are a free entry. An asked size of 20,000,000 over a last object of 21
        // adds 19,999,978 of them, which deflate to very little.
        repeat(write, std::string(7, '\0'), size - (static_cast<std::size_t>(last) + 1));
    });
    out += ::fmt::format(
        "{} 0 obj\n<< /Type /XRef /Size {} /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length {} >>\nstream\n",
        kXrefStream, size, data.size());
    out += data;
    out += ::fmt::format("\nendstream\nendobj\nstartxref\n{}\n%%EOF\n", xref_at);
    return out;
}

const std::string kContent = "BT /F1 12 Tf 72 720 Td (Statement) Tj ET";

// A catalogue, its page tree and one page showing a line in the font 5 0 R.
Layout one_page() {
    // The builders rely on these numbers: 2 is the page tree, 3 the page, 4 its content and 5 its
    // font.
    Layout layout;
    layout.plain[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    layout.plain[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    layout.plain[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>";
    layout.plain[4] = ::fmt::format("<< /Length {} >>\nstream\n{}\nendstream", kContent.size(), kContent);
    layout.plain[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return layout;
}

}  // namespace

std::vector<CraftedFile> crafted_files() {
    // Listed by hand: a new kind needs an entry here as well as a case in the switch below.
    return {{Crafted::unreferenced_array, "массив.pdf"},
            {Crafted::repeated_page, "страницы.pdf"},
            {Crafted::oversized_xref, "ссылки.pdf"},
            {Crafted::oversized_widths, "ширины.pdf"}};
}

std::string crafted_pdf(Crafted kind) {
    Layout layout = one_page();
    switch (kind) {
        case Crafted::unreferenced_array:
            // The font moves into the object stream so that reaching it means expanding the stream
            // that also holds the array. The body is copied before the plain object is erased.
            layout.in_stream[5] = text(layout.plain[5]);
            layout.plain.erase(5);
            layout.in_stream[7] = array_of("0 ", 10'000'000);
            break;
        case Crafted::repeated_page:
            layout.plain.erase(2);
            layout.in_stream[2] = [](const std::function<void(std::string_view)>& write) {
                // The count has to agree with the number of references written next, one million.
                write("<< /Type /Pages /Count 1000000 /Kids [");
                repeat(write, "3 0 R ", 1'000'000);
                write("] >>");
            };
            break;
        case Crafted::oversized_xref:
            layout.xref_size = 20'000'000;
            break;
        case Crafted::oversized_widths:
            // Codes 0 to 9999999 call for 10,000,000 widths, exactly what object 8 holds.
            layout.plain[5] =
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 9999999 "
                "/Widths 8 0 R >>";
            layout.in_stream[8] = array_of("500 ", 10'000'000);
            break;
    }
    return write_file(layout);
}

namespace {

// The one page replaced by `pages` pages with these resources, all drawing the content
// stream 4 0 R.
Layout pages_sharing_content(std::size_t pages, std::string_view resources) {
    Layout layout = one_page();
    // Page numbers start above the writer's own 20 and 21, so they cannot collide with them
    // however many pages there are.
    constexpr int kFirstPage = 100;
    std::string kids;
    for (std::size_t i = 0; i < pages; ++i) {
        const int number = kFirstPage + static_cast<int>(i);
        kids += ::fmt::format("{} 0 R ", number);
        layout.plain[number] = ::fmt::format(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources {} /Contents 4 0 R >>", resources);
    }
    // The original page goes, since the new /Kids no longer names it.
    layout.plain.erase(3);
    layout.plain[2] = ::fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages);
    return layout;
}

// `pages` pages sharing one content stream that shows `lines_per_page` lines, each one
// glyph "a" in the font 5 0 R, two points apart.
Layout lines_layout(std::size_t pages, std::size_t lines_per_page) {
    Layout layout = pages_sharing_content(pages, "<< /Font << /F1 5 0 R >> >>");
    const std::string content = deflated([&](const std::function<void(std::string_view)>& write) {
        // Starting at twice the line count keeps each baseline above zero: three lines sit at 6, 4
        // and 2. With more than 421 lines the first ones lie above the 842-point page box.
        write(::fmt::format("BT /F1 1 Tf 72 {} Td ", 2 * lines_per_page));
        repeat(write, "(a) Tj 0 -2 Td ", lines_per_page);
        write("ET");
    });
    layout.plain[4] = ::fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream", content.size(), content);
    return layout;
}

}  // namespace

std::string many_lines_pdf(std::size_t pages, std::size_t lines_per_page) {
    return write_file(lines_layout(pages, lines_per_page));
}

std::string long_lines_pdf(std::size_t pages, std::size_t lines_per_page, std::size_t letters) {
    Layout layout = lines_layout(pages, lines_per_page);
    // The font is replaced after the lines are laid out; the content stream stays the same and
    // only the meaning of its glyph changes.
    layout.plain[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>";
    // The glyph "a" (code 61) stands for the letters Ж (U+0416).
    const std::string map = deflated([letters](const std::function<void(std::string_view)>& write) {
        write("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
              "1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar\n<61> <");
        // All the copies go into one destination string, so 1000 letters take 4000 hex digits
        // here, and one glyph yields 2000 bytes of UTF-8 text.
        repeat(write, "0416", letters);
        write(">\nendbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end");
    });
    layout.plain[6] = ::fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream", map.size(), map);
    return write_file(layout);
}

std::string hex_form_pdf(std::size_t pages, std::size_t draws, std::size_t filler) {
    // The pages' resources name only the form, object 6; the font from the base layout stays in
    // the file unreferenced.
    Layout layout = pages_sharing_content(pages, "<< /XObject << /X 6 0 R >> >>");
    const std::string content = deflated([&](const std::function<void(std::string_view)>& write) {
        repeat(write, "/X Do ", draws);
    });
    layout.plain[4] = ::fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream", content.size(), content);
    const std::string form = deflated([&](const std::function<void(std::string_view)>& write) {
        // Expanded, the form is the filler plus three bytes, and the fault comes before any of the
        // filler.
        write("<x");
        repeat(write, " ", filler);
        write(">");
    });
    layout.plain[6] = ::fmt::format(
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream",
        form.size(), form);
    return write_file(layout);
}

}  // namespace korvelin::testing

namespace korvelin::testing {

std::string many_words_pdf(std::size_t words) {
    Layout layout = one_page();
    // At two points a word, a full row runs from x 20 to 520, inside the 595-point page.
    constexpr std::size_t kPerRow = 250;
    const std::string content = deflated([&](const std::function<void(std::string_view)>& write) {
        write("BT /F1 1 Tf 20 830 Td ");
        for (std::size_t left = words; left > 0;) {
            const std::size_t row = std::min(left, kPerRow);
            repeat(write, "(a) Tj 2 0 Td ", row);
            // Td moves from the start of the current line, not from the end of the glyph, so
            // stepping back by twice the row's words returns to x 20. For 600 words the rows are
            // 250, 250 and 100, and the steps back 500, 500 and 200.
            write(::fmt::format("-{} -2 Td ", 2 * row));
            left -= row;
        }
        write("ET");
    });
    layout.plain[4] = ::fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream", content.size(), content);
    return write_file(layout);
}

std::string long_continuation_pdf(std::size_t lines) {
    Layout layout = one_page();
    // The height grows with the text, so the last description line stays 49.7 points above the
    // bottom: 1000 lines give a page of 800 points with baselines from 749 down to 49.7.
    const double height = 100 + 0.7 * static_cast<double>(lines);
    layout.plain[3] = ::fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 {:.1f}] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        height);
    const std::string content = deflated([&](const std::function<void(std::string_view)>& write) {
        // The Td steps add up: 40, then 160 more to 200, then 240 more to 440. Each block begins
        // with BT, which resets the position.
        write(::fmt::format("BT /F1 8 Tf 40 {:.1f} Td (Date) Tj 160 0 Td (Text) Tj 240 0 Td (Sum) Tj ET ", height - 30));
        write(::fmt::format("BT /F1 8 Tf 40 {:.1f} Td (01.03.2025) Tj 400 0 Td (-1,00) Tj ET ", height - 50));
        write(::fmt::format("BT /F1 1 Tf 200 {:.1f} Td ", height - 51));
        repeat(write, "(a) Tj 0 -0.7 Td ", lines);
        write("ET");
    });
    layout.plain[4] = ::fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n{}\nendstream", content.size(), content);
    return write_file(layout);
}

std::string placed_word_pdf(std::string_view page_entries) {
    Layout layout = one_page();
    // The entries are spliced into the page's dictionary as they are, so they must be valid PDF
    // syntax and not repeat a key already there.
    layout.plain[3] = ::fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] {} /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        page_entries);
    // Widths for codes 97 and 98, "a" and "b": at 10 points each glyph is 5 points wide, so the
    // word spans x 100 to 110.
    layout.plain[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 97 /LastChar 98 /Widths [500 500] >>";
    const std::string content = "BT /F1 10 Tf 100 700 Td (ab) Tj ET";
    layout.plain[4] = ::fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content);
    return write_file(layout);
}

}  // namespace korvelin::testing
