/*
 * Reads UTF-8 one code point at a time, tests it for white space, and writes code points back as
 * UTF-8. The blank test and the squeezing both loop over next_code_point, which moves at least one
 * byte on each call, so they end on broken input too.
 */
#include "pdf/text.hpp"


namespace korvelin::pdf {

// `pos` must be below the size, as the first byte is read unchecked. That byte gives the length
// and the top bits, and each further byte adds six: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text; its remaining bytes are then read one by one.
    if (pos + len > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is passed over, so C3 41 gives U+FFFD and then keeps the `A`.
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    pos += len;
    return c;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (!is_white_space(next_code_point(utf8, pos))) return false;
    }
    return true;
}

std::string squeeze_white_space(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    bool gap = false;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        if (is_white_space(next_code_point(utf8, pos))) {
            gap = true;
            continue;
        }
        // The space waits for the next visible character, so none is written at either end.
        if (gap && !out.empty()) out.push_back(' ');
        gap = false;
        // The source bytes are copied, not encoded again, so invalid ones stay as they were.
        out.append(utf8.substr(start, pos - start));
    }
    return out;
}

// The length follows from the value: U+00A0 needs two bytes, C2 A0.
void append_utf8(std::string& out, char32_t c) {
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

}  // namespace korvelin::pdf
