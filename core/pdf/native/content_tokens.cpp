#include "pdf/native/content_tokens.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

namespace korvelin::pdf::native {

namespace {

enum CharClass : unsigned char { kSpace = 1, kDelimiter = 2 };

// qpdf's classes: NUL counts as white space, and white space as a delimiter.
constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\v', '\0'}) classes[c] = kSpace | kDelimiter;
    for (unsigned char c : {'/', '(', ')', '{', '}', '<', '>', '[', ']', '%'}) classes[c] = kDelimiter;
    return classes;
}();

bool is_space(char c) { return (kClasses[static_cast<unsigned char>(c)] & kSpace) != 0; }
bool is_delimiter(char c) { return (kClasses[static_cast<unsigned char>(c)] & kDelimiter) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a run of regular characters is, as qpdf's states read it: an optional sign, then
// digits with at most one point (at least one digit after a leading point); true, false
// and null; anything else a word.
TokenKind word_kind(std::string_view raw) {
    std::size_t i = 0;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) ++i;
    const std::size_t digits_from = i;
    while (i < raw.size() && is_digit(raw[i])) ++i;
    const bool leading_digits = i > digits_from;
    if (i == raw.size() && leading_digits) return TokenKind::integer;
    if (i < raw.size() && raw[i] == '.') {
        ++i;
        const std::size_t fraction_from = i;
        while (i < raw.size() && is_digit(raw[i])) ++i;
        if (i == raw.size() && (leading_digits || i > fraction_from)) return TokenKind::real;
    }
    if (raw == "true" || raw == "false") return TokenKind::boolean;
    if (raw == "null") return TokenKind::null;
    return TokenKind::word;
}

ContentToken bad_token(ContentReader& reader) {
    reader.pos = reader.bytes.size();
    return {TokenKind::bad, {}};
}

// A literal string from just after its "(": nested parentheses, escapes (octal ones of
// up to three digits, their overflow dropped), a line end escaped away, CR and CR LF
// read as LF.
ContentToken read_string(ContentReader& reader) {
    const std::string_view s = reader.bytes;
    const std::size_t n = s.size();
    std::size_t i = reader.pos;
    int depth = 1;
    // Most strings have nothing to decode: they are handed on where they stand.
    for (std::size_t q = i; q < n; ++q) {
        const char c = s[q];
        if (c == '\\' || c == '\r') break;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            reader.pos = q + 1;
            return {TokenKind::string, s.substr(i, q - i)};
        }
    }
    std::string& out = reader.decoded;
    out.clear();
    depth = 1;
    for (;;) {
        if (i >= n) return bad_token(reader);
        const char c = s[i++];
        if (c == '\\') {
            if (i >= n) return bad_token(reader);
            const char e = s[i++];
            if (e >= '0' && e <= '7') {
                unsigned code = static_cast<unsigned>(e - '0');
                for (int count = 1; count < 3 && i < n && s[i] >= '0' && s[i] <= '7'; ++count) {
                    code = code * 8 + static_cast<unsigned>(s[i++] - '0');
                }
                out.push_back(static_cast<char>(code % 256));
            } else if (e == 'n') {
                out.push_back('\n');
            } else if (e == 'r') {
                out.push_back('\r');
            } else if (e == 't') {
                out.push_back('\t');
            } else if (e == 'b') {
                out.push_back('\b');
            } else if (e == 'f') {
                out.push_back('\f');
            } else if (e == '\r') {
                if (i < n && s[i] == '\n') ++i;
            } else if (e != '\n') {
                out.push_back(e);
            }
        } else if (c == '(') {
            out.push_back(c);
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
            out.push_back(c);
        } else if (c == '\r') {
            out.push_back('\n');
            if (i < n && s[i] == '\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    reader.pos = i;
    return {TokenKind::string, out};
}

// Each byte's hex digit value; kNotHex (hex_value's -1) for every other byte.
constexpr signed char kNotHex = -1;
constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<signed char>(hex_value(static_cast<char>(c)));
    return values;
}();

// A hex string from just after its "<": white space skipped, an odd last digit read as
// followed by 0. Text is shown in hex strings in most statements. The digits are found
// first, up to the first byte that is neither a digit nor white space, which must be the
// ">": nothing is sized or written for a string that is bad, and a bad one costs no more
// than the bytes before its fault. The bytes are then written in place, at most one for
// every two characters.
ContentToken read_hex_string(ContentReader& reader) {
    const std::string_view s = reader.bytes;
    std::size_t close = reader.pos;
    while (close < s.size() && (kHexValues[static_cast<unsigned char>(s[close])] != kNotHex || is_space(s[close])))
        ++close;
    if (close == s.size() || s[close] != '>') return bad_token(reader);
    std::string& out = reader.decoded;
    out.resize((close - reader.pos + 1) / 2);
    char* to = out.data();
    int high = -1;
    for (std::size_t i = reader.pos; i < close; ++i) {
        const signed char v = kHexValues[static_cast<unsigned char>(s[i])];
        if (v == kNotHex) continue;
        if (high < 0) {
            high = v;
        } else {
            *to++ = static_cast<char>((high << 4) | v);
            high = -1;
        }
    }
    if (high >= 0) *to++ = static_cast<char>(high << 4);
    out.resize(static_cast<std::size_t>(to - out.data()));
    reader.pos = close + 1;
    return {TokenKind::string, out};
}

// A name from its "/" up to the next delimiter; #xx gives the byte xx, a "#" without two
// hex digits becomes a NUL (as qpdf marks it), and #00 makes the name bad.
ContentToken read_name(ContentReader& reader) {
    const std::string_view s = reader.bytes;
    const std::size_t start = reader.pos;
    std::size_t end = start + 1;
    bool escaped = false;
    while (end < s.size() && !is_delimiter(s[end])) {
        escaped = escaped || s[end] == '#';
        ++end;
    }
    reader.pos = end;
    if (!escaped) return {TokenKind::name, s.substr(start, end - start)};
    std::string& out = reader.decoded;
    out.assign(1, '/');
    bool bad = false;
    for (std::size_t i = start + 1; i < end;) {
        if (s[i] != '#') {
            out.push_back(s[i++]);
            continue;
        }
        const int high = i + 1 < end ? hex_value(s[i + 1]) : -1;
        const int low = i + 2 < end ? hex_value(s[i + 2]) : -1;
        if (high < 0) {
            out.push_back('\0');
            i += 1;
        } else if (low < 0) {
            out.push_back('\0');
            out.push_back(s[i + 1]);
            i += 2;
        } else if (high == 0 && low == 0) {
            out += "#00";
            bad = true;
            i += 3;
        } else {
            out.push_back(static_cast<char>((high << 4) | low));
            i += 3;
        }
    }
    if (bad) return {TokenKind::bad, {}};
    return {TokenKind::name, out};
}

}  // namespace

ContentToken next_token(ContentReader& reader) {
    const std::string_view s = reader.bytes;
    const std::size_t n = s.size();
    std::size_t& p = reader.pos;
    for (;;) {
        while (p < n && is_space(s[p])) ++p;
        if (p >= n) return {TokenKind::eof, {}};
        if (s[p] != '%') break;
        while (p < n && s[p] != '\r' && s[p] != '\n') ++p;
        // A comment that runs to the end of the data is no token qpdf accepts.
        if (p >= n) return bad_token(reader);
    }
    const std::size_t start = p;
    switch (s[p]) {
    case '(':
        ++p;
        return read_string(reader);
    case '<':
        if (p + 1 < n && s[p + 1] == '<') {
            p += 2;
            return {TokenKind::dict_open, s.substr(start, 2)};
        }
        ++p;
        return read_hex_string(reader);
    case '>':
        if (p + 1 < n && s[p + 1] == '>') {
            p += 2;
            return {TokenKind::dict_close, s.substr(start, 2)};
        }
        return bad_token(reader);
    case ')':
        return bad_token(reader);
    case '[':
        ++p;
        return {TokenKind::array_open, s.substr(start, 1)};
    case ']':
        ++p;
        return {TokenKind::array_close, s.substr(start, 1)};
    case '{':
        ++p;
        return {TokenKind::brace_open, s.substr(start, 1)};
    case '}':
        ++p;
        return {TokenKind::brace_close, s.substr(start, 1)};
    case '/':
        return read_name(reader);
    default:
        break;
    }
    while (p < n && !is_delimiter(s[p])) ++p;
    const std::string_view raw = s.substr(start, p - start);
    return {word_kind(raw), raw};
}

ContentToken inline_image_token(ContentReader& reader) {
    // Where image data ends is qpdf's guess from what follows each EI; it is asked, so
    // that the guess stays the same. Inline images are rare in statements.
    const std::size_t data_from = std::min(reader.pos + 1, reader.bytes.size());
    try {
        // The buffer only points at the bytes; qpdf reads them, never writes.
        Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(reader.bytes.data())), reader.bytes.size());
        auto input = std::make_shared<BufferInputSource>("content", &buffer);
        input->seek(static_cast<qpdf_offset_t>(data_from), SEEK_SET);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        tokenizer.expectInlineImage(input);
        QPDFTokenizer::Token image = tokenizer.readToken(input, "content", true);
        const auto end = static_cast<std::size_t>(input->tell());
        if (image.getType() != QPDFTokenizer::tt_inline_image || end < data_from || end > reader.bytes.size()) {
            return bad_token(reader);
        }
        reader.pos = end;
        return {TokenKind::inline_image, reader.bytes.substr(data_from, end - data_from)};
    } catch (const std::bad_alloc&) {
        throw;  // not a bad token: the page cannot be read whole
    } catch (const std::exception&) {
        return bad_token(reader);
    }
}

}  // namespace korvelin::pdf::native
