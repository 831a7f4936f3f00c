#include "pdf/native/extract.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <fmt/format.h>

#include <charconv>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/file_read.hpp"
#include "pdf/native/content.hpp"
#include "pdf/native/object.hpp"
#include "pdf/native/stream.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::pdf::native {

namespace {

// The page and at most this many ancestors are searched for inherited resources.
constexpr int kMaxResourceAncestors = 31;
// Lines closer in height than this are one row, ordered left to right.
constexpr double kRowTolerance = 3.0;

constexpr std::string_view kOpenPrefix = "PDF не открывается: ";

Error open_error(const std::string& name, std::string_view reason) {
    return fail(::fmt::format("{}{}: {}", kOpenPrefix, name, reason));
}

constexpr std::string_view kOutOfMemory = "не хватает памяти";

// Where a walk ran out of memory. Nothing is worded while memory is exhausted: the
// refusal is written once the walk has let go of everything it held, into room taken
// before the walk began.
struct OutOfMemory {
    bool happened = false;
    std::optional<std::size_t> page;  // from 0
};

// Marks the walk as out of memory; the error it gives holds no text.
Error ran_out(OutOfMemory& out, std::optional<std::size_t> page = std::nullopt) {
    out.happened = true;
    out.page = page;
    return Error{};
}

// Room enough for out_of_memory_refusal, whatever the page number.
std::size_t out_of_memory_room(const std::string& name) { return name.size() + 128; }

// "PDF не открывается: {name}: не хватает памяти[ на странице {n}]", appended to `room`
// (out_of_memory_room(name) reserved) without allocating.
std::string out_of_memory_refusal(std::string room, const std::string& name, std::optional<std::size_t> page) {
    room.clear();
    room.append(kOpenPrefix).append(name).append(": ").append(kOutOfMemory);
    if (page) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, *page + 1);
        room.append(" на странице ").append(digits, written.ptr);
    }
    return room;
}

// The reader's own failure text says it ran out of memory (qpdf passes the exception's
// text on when it gives up on a damaged file).
bool says_out_of_memory(const std::exception& error) {
    return std::string_view(error.what()).find(std::bad_alloc().what()) != std::string_view::npos;
}

// A file that is a PDF at all carries its header near its start.
constexpr std::size_t kHeaderWindow = 1024;

// What the reader's refusal means for the user: its own text is English and follows.
std::string_view reader_fault(std::string_view bytes, const std::exception& error) {
    const auto* reader = dynamic_cast<const QPDFExc*>(&error);
    if (reader && reader->getErrorCode() == qpdf_e_password) return "файл защищён паролем";
    if (bytes.substr(0, kHeaderWindow).find("%PDF-") == std::string_view::npos) return "файл не является PDF";
    if (reader) {
        switch (reader->getErrorCode()) {
            case qpdf_e_damaged_pdf:
            case qpdf_e_pages:
            case qpdf_e_object:
                return "файл повреждён";
            default:
                break;
        }
    }
    return "файл не читается";
}

// qpdf takes running out of memory while it reads an object or decodes a stream for
// damage: the object reads as null, the stream as undecodable, and only its warning,
// which ends with the exception's text, tells. Takes the warnings so far.
bool reader_ran_out_of_memory(QPDF& pdf) {
    const std::string mark = std::string(": ") + std::bad_alloc().what();
    for (const QPDFExc& warning : pdf.getWarnings()) {
        if (warning.getMessageDetail().ends_with(mark)) return true;
    }
    return false;
}

// qpdf's message starts with the description it was given (our file name) and puts the
// place of the fault in parentheses; the file name is ours to say once.
std::string reader_reason(const std::string& name, const std::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with(name)) {
        text.remove_prefix(name.size());
        if (text.starts_with(" (")) {
            text.remove_prefix(2);
            if (auto close = text.find("): "); close != std::string_view::npos) {
                return std::string(text.substr(0, close)) + ": " + std::string(text.substr(close + 3));
            }
        }
        if (text.starts_with(": ")) text.remove_prefix(2);
    }
    return std::string(text);
}

// What the reader's refusal means, in the user's words alone; the reader's own English
// goes to the log.
std::string reader_failure(std::string_view bytes, const std::string& name, const std::exception& error) {
    const std::string reason = reader_reason(name, error);
    std::fprintf(stderr, "PDF %s: %s\n", name.c_str(), reason.c_str());
    return std::string(reader_fault(bytes, error));
}

void quiet(QPDF& pdf) {
    pdf.setSuppressWarnings(true);
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
}

// All content streams of the page decoded and joined, the joined content held to the
// bound of one stream; none when the page has content that cannot be decoded.
std::optional<std::string> page_content(QPDFObjectHandle page, Budget& budget) {
    std::string content;
    try {
        auto contents = entry(page, "/Contents", budget);
        if (!contents || contents->isNull()) return content;
        std::vector<QPDFObjectHandle> streams;
        if (contents->isStream()) {
            streams.push_back(*contents);
        } else if (contents->isArray()) {
            for (QPDFObjectHandle item : contents->getArrayAsVector()) {
                count_elements(item, budget);
                if (item.isStream()) streams.push_back(item);
            }
        } else {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (i > 0) content.push_back('\n');
            if (content.size() >= kMaxDecodedStream) throw BudgetExceeded{stream_too_large_reason()};
            auto decoded = decode_spending(streams[i], budget, kMaxDecodedStream - content.size());
            if (!decoded) return std::nullopt;
            content += *decoded;
        }
        return content;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QPDFObjectHandle> page_resources(QPDFObjectHandle page, Budget& budget) {
    try {
        QPDFObjectHandle node = page;
        for (int level = 0;; ++level) {
            if (auto resources = resource_dict(node, "/Resources", budget)) return resources;
            if (level == kMaxResourceAncestors) return std::nullopt;
            auto parent = entry(node, "/Parent", budget);
            if (!parent || !parent->isDictionary()) return std::nullopt;
            node = *parent;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A page's inheritable entry: its own, else its nearest ancestor's.
std::optional<QPDFObjectHandle> inherited(QPDFObjectHandle page, const std::string& key, Budget& budget) {
    QPDFObjectHandle node = page;
    for (int level = 0;; ++level) {
        if (auto value = entry(node, key, budget); value && !value->isNull()) return value;
        if (level == kMaxResourceAncestors) return std::nullopt;
        auto parent = entry(node, "/Parent", budget);
        if (!parent || !parent->isDictionary()) return std::nullopt;
        node = *parent;
    }
}

// A rectangle [x0 y0 x1 y1] with its corners in order; none for anything else or an
// empty one.
std::optional<PageView> rectangle(std::optional<QPDFObjectHandle> box, Budget& budget) {
    if (!box || !box->isArray() || box->getArrayNItems() != 4) return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = number_value(box->getArrayItem(i), budget);
        if (!v || !std::isfinite(*v)) return std::nullopt;
        n[i] = *v;
    }
    PageView view{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3]), 0};
    if (!(view.right > view.left) || !(view.top > view.bottom)) return std::nullopt;
    return view;
}

// Where the page's user space lies on the page as shown: its crop box within its media
// box (a letter page where it has neither) and its rotation.
PageView page_view(QPDFObjectHandle page, Budget& budget) {
    PageView view{0, 0, 612, 792, 0};
    try {
        if (auto media = rectangle(inherited(page, "/MediaBox", budget), budget)) view = *media;
        if (auto crop = rectangle(inherited(page, "/CropBox", budget), budget)) {
            const PageView within{std::max(crop->left, view.left), std::max(crop->bottom, view.bottom),
                                  std::min(crop->right, view.right), std::min(crop->top, view.top), 0};
            if (within.right > within.left && within.top > within.bottom) view = within;
        }
        if (auto rotate = inherited(page, "/Rotate", budget); rotate && rotate->isInteger()) {
            const long long degrees = rotate->getIntValue();
            if (degrees % 90 == 0) view.quarter_turns = static_cast<int>(((degrees / 90) % 4 + 4) % 4);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const BudgetExceeded&) {
        throw;
    } catch (const std::exception&) {
        // A damaged box or rotation: the page as far as it was read.
    }
    return view;
}

bool precedes(const assemble::Line& p, const assemble::Line& q) {
    const double dy = std::fabs(p.y - q.y);
    return (dy > kRowTolerance && p.y > q.y) || (dy <= kRowTolerance && p.x < q.x);
}

// Insertion sort with the row relation; it is not transitive, so this very procedure
// defines the order.
void order_lines(std::vector<assemble::Line>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        for (std::size_t j = i; j > 0 && precedes(lines[j], lines[j - 1]); --j) std::swap(lines[j], lines[j - 1]);
    }
}

// Room for one page's lines more. The list is made as large at once as the pages read so
// far promise for the whole document: a list grown by doubling touches half again as
// much memory as it ends with, in fresh pages. Every line holds a glyph, so no document
// has more lines than the glyph bound; a room that cannot be had is grown as usual.
void make_room(std::vector<TextLine>& list, std::size_t adding, std::size_t pages_read, std::size_t pages) {
    const std::size_t needed = list.size() + adding;
    if (needed <= list.capacity()) return;
    const double promised = static_cast<double>(needed) / static_cast<double>(pages_read) * static_cast<double>(pages);
    std::size_t room = promised < static_cast<double>(kDocumentGlyphs) ? static_cast<std::size_t>(promised)
                                                                       : kDocumentGlyphs;
    room = std::max({room, needed, 2 * list.capacity()});
    try {
        list.reserve(room);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// A room promised by the first pages and not filled by the rest is given back.
void fit_room(std::vector<TextLine>& list) {
    if (list.capacity() / 2 > list.size()) list.shrink_to_fit();
}

// Only a regular file of the user's, no further than its size when opened: a pipe or a
// device under a statement's name is refused, never waited on or read without end, and a
// file past a statement's size is refused before a byte of it is read.
Result<std::string> read_file(const std::string& path) {
    Result<std::string> bytes = files::read_regular_file(path, kMaxStatementBytes);
    if (!bytes) {
        if (bytes.failure().code == EFBIG) return fail(too_large_refusal(path));
        if (bytes.failure().code == 0) return fail(::fmt::format("PDF не открывается: {}", bytes.error()));
        return open_error(path, "файл не открывается");
    }
    return bytes;
}

}  // namespace

namespace {

// The value written with one decimal and read back, through the text.
double round_coord_as_text(double value) {
    char buffer[512];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (written.ec != std::errc()) return value;
    double back = 0;
    auto read = std::from_chars(buffer, written.ptr, back);
    if (read.ec != std::errc() || read.ptr != written.ptr) return value;
    return back;
}

// Below this the tenths are counted exactly in a double, and a tenth lies at least a
// unit in the last place of ten times the value away from any other halfway point.
constexpr double kCountedTenths = 0x1p40;

}  // namespace

double round_coord(double value) {
    // Every glyph line has two: the text's way costs more than the page's lines.
    if (!(std::fabs(value) < kCountedTenths)) return round_coord_as_text(value);
    const double scaled = value * 10;
    // Ten times the value is scaled + error exactly; scaled alone rounds the same way
    // unless it lies exactly halfway, where the error tells (or, when there is none, the
    // even neighbour, as the text does).
    const double error = std::fma(value, 10.0, -scaled);
    const double below = std::floor(scaled);
    double tenths = std::nearbyint(scaled);
    if (scaled == below + 0.5 && error != 0) tenths = error > 0 ? below + 1 : below;
    // A negative value that rounds to nothing is written "-0.0".
    if (tenths == 0) tenths = std::copysign(0.0, value);
    return tenths / 10;
}

namespace {

// The page walk; running out of memory is only marked in `out`. Every page's words go to
// `words` when it is given.
Result<BandLines> walk(std::string_view bytes, const std::string& name, const Bands& bands, OutOfMemory& out,
                       PageWords* words) {
    QPDF pdf;
    quiet(pdf);
    std::vector<QPDFObjectHandle> pages;
    try {
        pdf.processMemoryFile(name.c_str(), bytes.data(), bytes.size());
        pages = pdf.getAllPages();
        if (reader_ran_out_of_memory(pdf)) return ran_out(out);
    } catch (const std::bad_alloc&) {
        return ran_out(out);
    } catch (const std::exception& error) {
        if (says_out_of_memory(error)) return ran_out(out);
        return open_error(name, reader_failure(bytes, name, error));
    }

    std::vector<std::vector<TextLine>> result(bands.size());
    Budget budget;
    // Fonts are kept from page to page: statements name the same few on every page.
    KeptFonts fonts;
    std::vector<assemble::RunItem> spare_runs;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const unsigned index = static_cast<unsigned>(i);
        QPDFObjectHandle page = pages[i];
        bool is_dict = false;
        try {
            is_dict = page.isDictionary();
        } catch (const std::bad_alloc&) {
            return ran_out(out, i);
        } catch (const std::exception& error) {
            if (says_out_of_memory(error)) return ran_out(out, i);
            return open_error(name, ::fmt::format("страница {}: {}", i + 1, reader_failure(bytes, name, error)));
        }
        if (!is_dict) return open_error(name, ::fmt::format("страница {}: объект страницы не словарь", i + 1));

        // Running out of memory anywhere on the page refuses the document: a page read
        // without a font or a content it could not hold would lose its lines unseen.
        try {
            start_page(budget);
            count_elements(page, budget);
            PageContext context(budget, fonts);
            // The run list's memory serves page after page: a fresh one would be faulted in anew.
            context.runs = std::move(spare_runs);
            context.runs.clear();
            // A page whose content cannot be had gives no lines; its index still counts.
            const std::string content = page_content(page, budget).value_or(std::string());
            run_content(context, content, page_resources(page, budget), Matrix{}, 0);
            if (reader_ran_out_of_memory(pdf)) return ran_out(out, i);

            for (std::size_t b = 0; b < bands.size(); ++b) {
                std::vector<assemble::Line> lines = assemble::assemble_lines(context.runs, bands[b]);
                if (lines.size() > kPageLines) {
                    return open_error(name,
                                      ::fmt::format("страница {}: слишком много строк (больше {})", i + 1, kPageLines));
                }
                order_lines(lines);
                make_room(result[b], lines.size(), i + 1, pages.size());
                for (assemble::Line& line : lines) {
                    result[b].push_back(TextLine{std::move(line.text), index, round_coord(line.y), round_coord(line.x)});
                }
            }
            if (words) {
                const PageView view = page_view(page, budget);
                std::vector<Word> shown = page_words(context.runs, view, index);
                if (shown.size() > kMaxPageWords) {
                    return open_error(name, ::fmt::format("страница {}: слишком много слов (больше {})", i + 1,
                                                          kMaxPageWords));
                }
                words->pages.push_back(shown_box(view, index));
                words->words.insert(words->words.end(), std::make_move_iterator(shown.begin()),
                                    std::make_move_iterator(shown.end()));
            }
            spare_runs = std::move(context.runs);
        } catch (const BudgetExceeded& exceeded) {
            return open_error(name, ::fmt::format("страница {}: {}", i + 1, exceeded.reason));
        } catch (const std::bad_alloc&) {
            return ran_out(out, i);
        }
    }
    try {
        for (std::vector<TextLine>& list : result) fit_room(list);
    } catch (const std::bad_alloc&) {
        // shrink_to_fit keeps the list as it was when it cannot copy it
    }
    return result;
}

}  // namespace

namespace {

// The walk with its refusal for running out of memory worded.
Result<BandLines> walk_worded(std::string_view bytes, const std::string& name, const Bands& bands, PageWords* words) {
    // Taken while there is memory: the out-of-memory refusal is written into it.
    std::string room;
    room.reserve(out_of_memory_room(name));
    OutOfMemory out;
    {
        Result<BandLines> lines = walk(bytes, name, bands, out, words);
        if (!out.happened) return lines;
    }
    if (words) *words = PageWords{};
    return fail(out_of_memory_refusal(std::move(room), name, out.page));
}

}  // namespace

Result<BandLines> extract_lines_from_bytes(std::string_view bytes, const std::string& name, const Bands& bands) {
    return walk_worded(bytes, name, bands, nullptr);
}

Result<PdfText> extract_text_from_bytes(std::string_view bytes, const std::string& name, const Bands& bands,
                                        bool words) {
    PdfText text;
    PageWords shown;
    KRV_TRY(text.lines, walk_worded(bytes, name, bands, words ? &shown : nullptr));
    if (words) text.words = std::move(shown);
    return text;
}

Result<PageWords> read_words_in_process(const PdfFile& file) {
    std::string read;
    std::string_view bytes;
    if (file.bytes) {
        if (file.bytes->size() > kMaxStatementBytes) return fail(too_large_refusal(file.path));
        bytes = *file.bytes;
    } else {
        KRV_TRY(read, read_file(file.path.string()));
        bytes = read;
    }
    PageWords words;
    KRV_CHECK(walk_worded(bytes, file.path.string(), {}, &words));
    return words;
}

Result<BandLines> read_in_process(const PdfFile& file, const Bands& bands) {
    if (file.bytes && file.bytes->size() > kMaxStatementBytes) return fail(too_large_refusal(file.path));
    if (file.words) {
        std::string read;
        if (!file.bytes) {
            KRV_TRY(read, read_file(file.path.string()));
        }
        const std::string_view bytes = file.bytes ? *file.bytes : std::string_view(read);
        return walk_worded(bytes, file.path.string(), bands, file.words);
    }
    if (file.bytes) return extract_lines_from_bytes(*file.bytes, file.path.string(), bands);
    return extract_lines_bands(file.path.string(), bands);
}

Result<std::vector<std::vector<TextLine>>> extract_lines_bands(const std::string& path,
                                                               const std::vector<std::optional<assemble::Band>>& bands) {
    KRV_TRY(const std::string bytes, read_file(path));
    return extract_lines_from_bytes(bytes, path, bands);
}

Result<std::vector<TextLine>> extract_lines(const std::string& path, std::optional<assemble::Band> band) {
    KRV_TRY(auto lists, extract_lines_bands(path, {band}));
    return std::move(lists.front());
}

}  // namespace korvelin::pdf::native
