#include "base/unicode.hpp"

#include <cstdint>

namespace korvelin::unicode {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One step of a strict UTF-8 reader (no overlong forms, no surrogates, nothing past
// U+10FFFF). Returns the code point and its length, or length 0 for an invalid byte.
struct Step {
    char32_t cp;
    std::size_t len;
};

Step next(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) return {b0, 1};
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) return {0, 0};
        return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (b(1) & 0x3F)), 2};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2)) return {0, 0};
        if (b0 == 0xE0 && b(1) < 0xA0) return {0, 0};   // overlong
        if (b0 == 0xED && b(1) >= 0xA0) return {0, 0};  // surrogate
        return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)), 3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return {0, 0};
        if (b0 == 0xF0 && b(1) < 0x90) return {0, 0};  // overlong
        if (b0 == 0xF4 && b(1) >= 0x90) return {0, 0};  // past U+10FFFF
        return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                                      (b(3) & 0x3F)),
                4};
    }
    return {0, 0};
}

// Calls f(code point, byte offset, byte length) for each code point; an invalid
// byte is reported as U+FFFD of length 1.
template <class F>
void each(std::string_view s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        Step st = next(s, i);
        if (st.len == 0) st = {kReplacement, 1};
        f(st.cp, i, st.len);
        i += st.len;
    }
}

}  // namespace

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_bidi_override(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool is_default_ignorable(char32_t c) {
    // Unicode's Default_Ignorable_Code_Point list (DerivedCoreProperties), range by range.
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},    // soft hyphen
        {0x034F, 0x034F},    // combining grapheme joiner
        {0x061C, 0x061C},    // Arabic letter mark
        {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
        {0x17B4, 0x17B5},    // Khmer inherent vowels
        {0x180B, 0x180F},    // Mongolian free variation selectors and vowel separator
        {0x200B, 0x200F},    // zero width space, non-joiner, joiner; LRM, RLM
        {0x202A, 0x202E},    // bidirectional embeddings and overrides
        {0x2060, 0x206F},    // word joiner, invisible operators, isolates, deprecated formats
        {0x3164, 0x3164},    // Hangul filler
        {0xFE00, 0xFE0F},    // variation selectors
        {0xFEFF, 0xFEFF},    // zero width no-break space
        {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
        {0xFFF0, 0xFFF8},    // unassigned specials
        {0x1BCA0, 0x1BCA3},  // shorthand format controls
        {0x1D173, 0x1D17A},  // musical symbol formats
        {0xE0000, 0xE0FFF},  // tags, variation selectors supplement, unassigned
    };
    if (c < 0x00AD) return false;
    for (const Range& range : kRanges)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

bool is_invisible_format(char32_t c) { return is_default_ignorable(c) || (c >= 0xFFF9 && c <= 0xFFFB); }

bool fits_typed_name(char32_t c) { return !is_invisible_format(c) && (!is_control(c) || is_white_space(c)); }

// Trimming looks at the two ends alone where it can. A byte that is no continuation
// byte always starts a character of its own: an ASCII byte is one, and so is a two-byte
// lead followed by a continuation byte. Only an end that is neither is found by reading
// the text through from its first character.
std::string_view trim(std::string_view text) {
    // Most cells start and end on a printable ASCII character: nothing to trim.
    const auto printable_ascii = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!text.empty() && printable_ascii(text.front()) && printable_ascii(text.back())) return text;
    std::size_t first = 0;
    while (first < text.size()) {
        const CodePoint c = code_point_at(text, first);
        if (!is_white_space(c.value)) break;
        first += c.length;
    }
    if (first == text.size()) return text.substr(0, 0);
    std::size_t last = text.size();
    for (;;) {
        const auto end = static_cast<unsigned char>(text[last - 1]);
        std::size_t length = 0;
        if (end < 0x80) {
            length = 1;
        } else if (last - first >= 2 && (end & 0xC0) == 0x80 && static_cast<unsigned char>(text[last - 2]) >= 0xC2 &&
                   static_cast<unsigned char>(text[last - 2]) <= 0xDF) {
            length = 2;
        } else {
            break;
        }
        if (!is_white_space(code_point_at(text, last - length).value)) return text.substr(first, last - first);
        last -= length;
    }
    // `first` and `last` both start characters; the last one that is not white space
    // ends the text.
    std::size_t kept = first;
    for (std::size_t at = first; at < last;) {
        const CodePoint c = code_point_at(text, at);
        at += c.length;
        if (!is_white_space(c.value)) kept = at;
    }
    return text.substr(first, kept - first);
}

std::string squeeze_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending = false;
    const std::string_view body = trim(text);
    each(body, [&](char32_t c, std::size_t at, std::size_t len) {
        if (is_white_space(c)) {
            pending = true;
            return;
        }
        if (pending) out.push_back(' ');
        pending = false;
        out.append(body.substr(at, len));
    });
    return out;
}

std::string strip_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each(text, [&](char32_t c, std::size_t at, std::size_t len) {
        if (!is_white_space(c)) out.append(text.substr(at, len));
    });
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    each(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
    return n;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += code_point_at(text, at).length;
    return text.substr(0, at);
}

std::string sanitize_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    each(text, [&](char32_t c, std::size_t, std::size_t) { append_utf8(out, c); });
    return out;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = next(text, i).len;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    each(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

CodePoint code_point_at(std::string_view text, std::size_t at) {
    const Step st = next(text, at);
    if (st.len == 0) return {kReplacement, 1};
    return {st.cp, st.len};
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace korvelin::unicode
