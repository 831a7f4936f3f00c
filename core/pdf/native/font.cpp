/*
 * Turns a PDF font dictionary into code lengths, widths and Unicode texts, and uses them to cut a
 * string's bytes into glyphs. load_font has build fill a Font from the dictionary and then freezes
 * its two maps; the decoding functions take that Font as const. Texts come from /Differences names
 * and the /ToUnicode map, and glyph_at falls back to Windows-1252 or a replacement character where
 * a code has none. While reading, the Budget is passed down to the object lookups, and the font
 * adds up its own build_work from array sizes and decoded bytes.
 */
#include "pdf/native/font.hpp"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <utility>

#include "base/unicode.hpp"
#include "pdf/native/budget.hpp"
#include "pdf/native/object.hpp"
#include "pdf/native/stream.hpp"

namespace korvelin::pdf::native::font {

namespace {

// Codes written as numbers are limited to 32 bits and truncated.
std::uint32_t code_from_number(double v) {
    // The range checks come before the cast because converting NaN or an out-of-range double to an
    // integer is undefined. So -3 gives 0, 65.9 gives 65 and 1e12 gives the largest code.
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

// Marked as not incrementing, so glyph_at returns the text unchanged whatever the code is.
cmap::MappedText single_text(std::string text) { return cmap::MappedText{std::move(text), 0, false}; }

// W of a descendant font: "c [w1 w2 …]" lists widths from c on, "c1 c2 w" gives a range one width.
void read_cid_widths(QPDFObjectHandle w, Font& font, Budget& budget) {
    // For example [1 [500 600] 10 20 250] gives code 1 width 500, code 2 width 600 and codes 10 to
    // 20 width 250. The caller must have set default_width already, since it replaces entries that
    // are not numbers.
    const int n = w.getArrayNItems();
    font.build_work += static_cast<std::size_t>(n);
    int i = 0;
    while (i < n) {
        auto first = number_value(w.getArrayItem(i), budget);
        // A start code that is not a number, or one with nothing after it, ends the reading;
        // widths assigned before it stay.
        if (!first || i + 1 >= n) return;
        const std::uint32_t a = code_from_number(*first);
        QPDFObjectHandle next = w.getArrayItem(i + 1);
        count_elements(next, budget);
        if (next.isArray()) {
            const int count = next.getArrayNItems();
            font.build_work += static_cast<std::size_t>(count);
            for (int k = 0; k < count; ++k) {
                const double width = number_value(next.getArrayItem(k), budget).value_or(font.default_width);
                font.widths.assign(a + static_cast<std::uint32_t>(k), width);
            }
            i += 2;
            continue;
        }
        auto last = number_value(next, budget);
        // An end code that is not a number shrinks the range to the single code a.
        const std::uint32_t b = last ? code_from_number(*last) : a;
        const double width = i + 2 < n ? number_value(w.getArrayItem(i + 2), budget).value_or(font.default_width)
                                       : font.default_width;
        font.widths.assign(a, b, width);
        // When the width itself was missing this steps past n, which ends the loop after the
        // default width was given.
        i += 3;
    }
}

void read_simple_widths(QPDFObjectHandle font_dict, Font& font, Budget& budget) {
    // Without /FirstChar the widths count from code 0. With /FirstChar 32 the third entry belongs
    // to code 34.
    const std::uint32_t first = code_from_number(number_entry(font_dict, "/FirstChar", budget).value_or(0));
    auto widths = entry(font_dict, "/Widths", budget);
    if (!widths || !widths->isArray()) return;
    const int n = widths->getArrayNItems();
    font.build_work += static_cast<std::size_t>(n);
    for (int k = 0; k < n; ++k) {
        // An entry that is not a number becomes width 0 here, not the font's default width as in
        // read_cid_widths.
        font.widths.assign(first + static_cast<std::uint32_t>(k), number_value(widths->getArrayItem(k), budget).value_or(0));
    }
}

void read_differences(QPDFObjectHandle differences, Font& font, Budget& budget) {
    // An integer sets the current code and each name takes it and moves on by one: [39
    // /quotesingle 96 /quoteleft /a] gives texts to 39, 96 and 97. Names before the first integer
    // count from 0.
    std::uint32_t code = 0;
    const int n = differences.getArrayNItems();
    font.build_work += static_cast<std::size_t>(n);
    for (int k = 0; k < n; ++k) {
        QPDFObjectHandle item = differences.getArrayItem(k);
        count_elements(item, budget);
        if (item.isInteger()) {
            code = static_cast<std::uint32_t>(item.getIntValue());
        } else if (item.isName()) {
            const std::string name = item.getName();
            // getName keeps the leading slash, which glyph_name_text does not expect.
            if (auto text = glyph_name_text(std::string_view(name).substr(1))) {
                font.to_unicode.assign(code, single_text(std::move(*text)));
            }
            // A name without a known text still uses up its code, otherwise the names after it
            // would shift onto wrong codes.
            ++code;
        }
    }
}

// Decoded within the bound; data that cannot be decoded is read as stored. Every byte
// decoded counts as work, also when it is thrown away; data that alone would pass a
// page's work bound is not kept at all, since the font can then never be used.
std::string stream_bytes(QPDFObjectHandle stream, Font& font) {
    // The decoded size is found before a string is filled, so the work bound can be checked first.
    // build_work already holds the array entries read earlier, so they count towards the same
    // bound.
    std::size_t size = 0;
    const Decoding measured = measure_decoded(stream, size);
    font.build_work += size / kDecodedBytesPerOperation;
    if (font.build_work > kPageOperations) return {};
    std::string data;
    // The assignment replaces whatever a failed append_decoded left in data, so decoded and stored
    // bytes are not mixed.
    if (measured != Decoding::done || append_decoded(stream, data) != Decoding::done) data = stored_data(stream);
    font.build_work += data.size() / kDecodedBytesPerOperation;
    return data;
}

void read_to_unicode(QPDFObjectHandle stream, bool type0, Font& font) {
    const std::string data = stream_bytes(stream, font);
    const cmap::CharMap map = cmap::parse_cmap(data);
    map.map.for_each([&](std::uint32_t lo, std::uint32_t hi, const cmap::MappedText& text) {
        font.to_unicode.assign(lo, hi, text);
    });
    // A Type0 font keeps the two-byte codes set in build whatever its map says. For other fonts
    // the lengths found in the map replace the single byte, which lets glyph_at read longer codes.
    if (!type0 && !map.code_lengths.empty()) font.code_lengths = map.code_lengths;
}

// Results are written straight into the font as they are read, so if an object throws halfway,
// load_font still has the earlier parts. The order of the steps therefore decides what a damaged
// font keeps.
void build(QPDFObjectHandle dict, Font& font, Budget& budget) {
    auto subtype = entry(dict, "/Subtype", budget);
    const bool type0 = subtype && subtype->isName() && subtype->getName() == "/Type0";
    std::optional<QPDFObjectHandle> descriptor = resource_dict(dict, "/FontDescriptor", budget);

    if (type0) {
        font.code_lengths = {2};
        font.default_width = 1000;
        auto descendants = entry(dict, "/DescendantFonts", budget);
        if (descendants && descendants->isArray() && descendants->getArrayNItems() > 0) {
            if (auto cid_font = as_dict(descendants->getArrayItem(0), budget)) {
                // /DW has to be read before /W, because read_cid_widths falls back on
                // default_width.
                if (auto dw = number_entry(*cid_font, "/DW", budget)) font.default_width = *dw;
                if (auto w = entry(*cid_font, "/W", budget); w && w->isArray()) read_cid_widths(*w, font, budget);
                // The descendant's own descriptor takes precedence; the one on the outer
                // dictionary stays in use when the descendant has none.
                if (auto own = resource_dict(*cid_font, "/FontDescriptor", budget)) descriptor = own;
            }
        }
    } else {
        font.code_lengths = {1};
        read_simple_widths(dict, font, budget);
        if (auto encoding = resource_dict(dict, "/Encoding", budget)) {
            if (auto differences = entry(*encoding, "/Differences", budget); differences && differences->isArray()) {
                read_differences(*differences, font, budget);
            }
        }
    }

    if (descriptor) {
        // An ascent that is not positive, or a descent that is not negative, is ignored and the
        // Font's initial value stays.
        if (auto ascent = number_entry(*descriptor, "/Ascent", budget); ascent && *ascent > 0) font.ascent = *ascent;
        if (auto descent = number_entry(*descriptor, "/Descent", budget); descent && *descent < 0) font.descent = *descent;
        // /MissingWidth counts only while the default is still 0, so a nonzero /DW or the 1000 of
        // a Type0 font wins over it.
        if (font.default_width == 0) font.default_width = number_entry(*descriptor, "/MissingWidth", budget).value_or(0);
    }

    if (auto to_unicode = entry(dict, "/ToUnicode", budget); to_unicode && to_unicode->isStream()) {
        read_to_unicode(*to_unicode, type0, font);
    }
}

// Windows-1252 for 0x80 to 0x9F; the five unassigned bytes stand for themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every byte's text, made once.
const std::array<std::string, 256>& windows_1252_texts() {
    // A function-local static is built on first use, and the language makes that initialisation
    // safe across threads. The strings then live until the program ends, so glyph_at can hand out
    // views of them.
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> all;
        for (unsigned byte = 0; byte < 256; ++byte) {
            // Outside 0x80 to 0x9F a byte equals its code point: 0xE9 becomes U+00E9, while 0x80
            // goes through the table and becomes U+20AC.
            unicode::append_utf8(all[byte], byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte);
        }
        return all;
    }();
    return texts;
}

// `length` bytes from `p` read big-endian; only the last four can stay in 32 bits.
std::uint32_t read_code(std::string_view bytes, std::size_t p, std::size_t length) {
    // Bytes 0x01 0x41 give 0x0141. With a length of 6 the loop starts at p + 2. The caller must
    // keep p + length within the bytes, as there is no check here.
    std::uint32_t code = 0;
    for (std::size_t i = p + length - std::min<std::size_t>(length, 4); i < p + length; ++i) {
        code = (code << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return code;
}

struct NamedText {
    std::string_view name;
    char16_t text;
};

// Searched from front to back by glyph_name_text after its other rules, so names of a single
// character need no entry. Both hyphen and minus give 0x2D.
constexpr std::array<NamedText, 42> kNamedTexts = {{
    {"at", 0x40},           {"one", 0x31},           {"two", 0x32},           {"three", 0x33},
    {"four", 0x34},         {"five", 0x35},          {"six", 0x36},           {"seven", 0x37},
    {"eight", 0x38},        {"nine", 0x39},          {"zero", 0x30},          {"plus", 0x2B},
    {"space", 0x20},        {"comma", 0x2C},         {"colon", 0x3A},         {"semicolon", 0x3B},
    {"period", 0x2E},       {"hyphen", 0x2D},        {"minus", 0x2D},         {"slash", 0x2F},
    {"backslash", 0x5C},    {"dollar", 0x24},        {"exclam", 0x21},        {"percent", 0x25},
    {"quotedbl", 0x22},     {"quotesingle", 0x27},   {"asterisk", 0x2A},      {"question", 0x3F},
    {"ampersand", 0x26},    {"numbersign", 0x23},    {"underscore", 0x5F},    {"parenleft", 0x28},
    {"parenright", 0x29},   {"quoteleft", 0x2018},   {"quoteright", 0x2019},  {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D}, {"guillemotleft", 0xAB}, {"guillemotright", 0xBB}, {"endash", 0x2013},
    {"emdash", 0x2014},     {"equal", 0x3D},
}};

// The Cyrillic letters run in alphabet order, but U+0401 and U+0451 lie outside the main Unicode
// run, so each case is split around them. 10022 gives U+0415, 10023 gives U+0401 and 10024 gives
// U+0416.
std::optional<char32_t> afii_char(std::uint32_t n) {
    if (n >= 10017 && n <= 10022) return 0x0410 + (n - 10017);
    if (n == 10023) return 0x0401;
    if (n >= 10024 && n <= 10049) return 0x0416 + (n - 10024);
    if (n >= 10065 && n <= 10070) return 0x0430 + (n - 10065);
    if (n == 10071) return 0x0451;
    if (n >= 10072 && n <= 10097) return 0x0436 + (n - 10072);
    if (n == 61352) return 0x2116;
    return std::nullopt;
}

// An optional "+" and decimal digits within 32 bits.
std::optional<std::uint32_t> decimal_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so value is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool all_hex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::string char_text(char32_t c) {
    std::string out;
    unicode::append_utf8(out, c);
    return out;
}

}  // namespace

std::optional<double> number_entry(const QPDFObjectHandle& dict, const std::string& key, Budget& budget) {
    auto value = entry(dict, key, budget);
    if (!value) return std::nullopt;
    return number_value(*value, budget);
}

Font load_font(const QPDFObjectHandle& font_dict, Budget& budget) {
    Font font;
    try {
        build(font_dict, font, budget);
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one below, since bad_alloc is itself a std::exception
        // and would otherwise be taken for damage.
        throw;  // not damage: the document cannot be read without this font
    } catch (const std::exception&) {
        // A damaged object ends the reading; the font keeps what was read so far.
    }
    // Reached after a complete and after a broken reading alike, so callers get frozen maps in
    // both cases.
    font.widths.freeze();
    font.to_unicode.freeze();
    return font;
}

Font load_font(const QPDFObjectHandle& font_dict) {
    // A fresh budget for this one font; nothing is charged to a budget the caller may hold.
    Budget budget;
    return load_font(font_dict, budget);
}

std::optional<std::string> glyph_name_text(std::string_view name) {
    std::string_view rest;
    bool has_hex_prefix = false;
    // "uni" is tested before "u", as it also begins with "u"; otherwise the rest of "uni20AC"
    // would be "ni20AC" and fail the hex test. Ordinary names such as "underscore" also enter the
    // second branch, fail that test and go on to the rules below.
    if (name.starts_with("uni")) {
        rest = name.substr(3);
        has_hex_prefix = true;
    } else if (name.starts_with("u")) {
        rest = name.substr(1);
        has_hex_prefix = true;
    }
    if (has_hex_prefix && rest.size() >= 4 && all_hex(rest)) {
        const auto value = cmap::parse_hex_code(rest.substr(0, 4));
        // Surrogate values are not characters on their own and have no valid UTF-8 form, so the
        // name counts as unknown.
        if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
        return char_text(value);
    }
    if (name.starts_with("afii")) {
        if (auto number = decimal_u32(name.substr(4))) {
            if (auto c = afii_char(*number)) return char_text(*c);
            return std::nullopt;
        }
    }
    // The name is decoded first so that its length is counted in characters, not bytes: "A" stands
    // for itself, and so does a single non-ASCII character.
    if (const std::u32string chars = unicode::decode(name); chars.size() == 1) return char_text(chars.front());
    for (const auto& named : kNamedTexts) {
        if (named.name == name) return char_text(named.text);
    }
    return std::nullopt;
}

std::optional<std::string> mapped_text(const Font& font, std::uint32_t code) {
    // Looks only in the font's own map; the fallbacks of glyph_at do not apply, so a caller can
    // tell an unmapped code from a mapped one.
    auto found = font.to_unicode.find(code);
    if (!found.value) return std::nullopt;
    return cmap::text_of(*found.value, code);
}

double code_width(const Font& font, std::uint32_t code) {
    auto found = font.widths.find(code);
    return found.value ? *found.value : font.default_width;
}

namespace {

// Asked for every glyph: a constant of the file, not a local static with its guard.
const std::vector<std::size_t> kOneByte = {1};

const std::vector<std::size_t>& lengths_of(const Font& font) {
    // Guarantees a list with at least one entry, which chosen_length and glyph_count rely on when
    // they call front().
    return font.code_lengths.empty() ? kOneByte : font.code_lengths;
}

// The length of the code at p before it is cut at the end of the bytes.
std::size_t chosen_length(const Font& font, const std::vector<std::size_t>& lengths, std::string_view bytes,
                          std::size_t p) {
    // With several lengths the first whose code has a text wins: for lengths 1 and 2 and bytes
    // 0x81 0x40, where only 0x8140 is mapped, 0x81 fails and 2 is chosen. If none matches, the
    // first length stands.
    std::size_t g = lengths.front();
    if (lengths.size() > 1) {
        for (std::size_t length : lengths) {
            // Stopping here instead of skipping relies on the lengths being in rising order, so
            // that later ones would not fit either. The subtraction needs p to be no greater than
            // bytes.size(), or it would wrap.
            if (length > bytes.size() - p) break;
            if (font.to_unicode.contains(read_code(bytes, p, length))) {
                g = length;
                break;
            }
        }
    }
    return g;
}

}  // namespace

// Requires p below bytes.size(). The returned text may point into the font's map, into scratch or
// into static data, so it is good only while the font lives and until scratch is written again.
GlyphView glyph_at(const Font& font, std::string_view bytes, std::size_t p, std::string& scratch) {
    const std::size_t g = chosen_length(font, lengths_of(font), bytes, p);
    // A code cut off by the end of the bytes keeps what is left, and the minimum of 1 makes
    // callers that step by code_length advance even if a length of 0 was stored.
    const std::size_t h = std::max<std::size_t>(std::min(g, bytes.size() - p), 1);
    GlyphView glyph;
    glyph.code = read_code(bytes, p, h);
    glyph.code_length = h;
    if (auto found = font.to_unicode.find(glyph.code); found.value) {
        const cmap::MappedText& entry = *found.value;
        // The stored text serves as it is unless a later code of an incrementing range needs its
        // own; that spares building a string for the common glyphs.
        if (!entry.incrementing || glyph.code == entry.first || entry.text.empty()) {
            glyph.text = entry.text;
        } else {
            scratch = cmap::text_of(entry, glyph.code);
            glyph.text = scratch;
        }
    } else if (h > 1) {
        // An unmapped code of several bytes has no byte table to fall back on, so it becomes
        // U+FFFD, written here in UTF-8.
        glyph.text = "\xEF\xBF\xBD";
    } else {
        // Also reached by a two-byte font when a single byte is left over at the end and has no
        // mapping.
        glyph.text = windows_1252_texts()[static_cast<unsigned char>(bytes[p])];
    }
    glyph.width = code_width(font, glyph.code);
    return glyph;
}

// Has to step exactly as glyph_at does, or the count would differ from the glyphs that
// decode_glyphs returns.
std::size_t glyph_count(const Font& font, std::string_view bytes) {
    const auto& lengths = lengths_of(font);
    const std::size_t n = bytes.size();
    if (lengths.size() == 1) {
        const std::size_t g = std::max<std::size_t>(lengths.front(), 1);
        // One fixed length needs no walk: 5 bytes at length 2 make 3 glyphs, the last one cut
        // short. The minimum of 1 above prevents a division by zero.
        return n / g + (n % g != 0 ? 1 : 0);
    }
    std::size_t count = 0;
    for (std::size_t p = 0; p < n; ++count) {
        p += std::max<std::size_t>(std::min(chosen_length(font, lengths, bytes, p), n - p), 1);
    }
    return count;
}

std::vector<Glyph> decode_glyphs(const Font& font, std::string_view bytes) {
    std::vector<Glyph> glyphs;
    std::string scratch;
    for (std::size_t p = 0; p < bytes.size();) {
        const GlyphView view = glyph_at(font, bytes, p, scratch);
        // The text is copied because the view may refer to scratch, which the next glyph_at call
        // can overwrite.
        glyphs.push_back(Glyph{std::string(view.text), view.code_length, view.width, view.code});
        p += view.code_length;
    }
    return glyphs;
}

}  // namespace korvelin::pdf::native::font
