/*
 * Turns the text of a ToUnicode map into ranges of codes with their text, and into the list of
 * code lengths. parse_cmap splits the data into tokens, then looks for the three section keywords
 * and hands the position after each to that section's reader, which returns where scanning goes
 * on. Everything outside those sections is passed over. A range is stored as one entry, and
 * text_of works out the text of a single code when it is asked for.
 */
#include "pdf/native/cmap.hpp"

#include <algorithm>

#include "base/unicode.hpp"

namespace korvelin::pdf::native::cmap {

namespace {

enum class TokenKind { hex, word, open, close };

// Tokens point into the map's data; a hex token holds what stands between "<" and ">",
// its digits picked out when the token is used.
struct Token {
    TokenKind kind;
    // A view into the parsed data, which must outlive the token; empty for brackets.
    std::string_view text;
};

bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller passes hex digits only: any other character would fall through to the last line and
// give a meaningless number.
unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

std::vector<Token> tokenize(std::string_view data) {
    std::vector<Token> tokens;
    tokens.reserve(data.size() / 4);
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (i < n) {
        const char c = data[i];
        if (is_separator(c)) {
            ++i;
        } else if (c == '%') {
            while (i < n && data[i] != '\n') ++i;
        } else if (c == '<') {
            // Without a closing ">" find gives npos, and the min makes the token run to the end of
            // the data; i then becomes n + 1, which ends the loop.
            const std::size_t end = std::min(data.find('>', i + 1), n);
            tokens.push_back({TokenKind::hex, data.substr(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == '[') {
            tokens.push_back({TokenKind::open, {}});
            ++i;
        } else if (c == ']') {
            tokens.push_back({TokenKind::close, {}});
            ++i;
        } else {
            // The character at start is none of those the inner loop stops at, so a word is at
            // least one character long and the scan moves on.
            const std::size_t start = i;
            while (i < n && !is_separator(data[i]) && data[i] != '<' && data[i] != '[' && data[i] != ']') ++i;
            tokens.push_back({TokenKind::word, data.substr(start, i - start)});
        }
    }
    return tokens;
}

// White space may stand between the digits: "00 41" is reduced to "0041" and read as 0x41.
std::uint32_t token_code(const Token& t) { return parse_hex_code(hex_digits(t.text)); }
std::string token_text(const Token& t) { return hex_text(hex_digits(t.text)); }

bool is_word(const Token& t, std::string_view word) { return t.kind == TokenKind::word && t.text == word; }

// Reads the section after "begincodespacerange" from tokens[i]; returns where scanning goes on.
std::size_t read_code_space(const std::vector<Token>& tokens, std::size_t i, std::vector<std::size_t>& lengths) {
    // i never goes past tokens.size(), so the unsigned difference cannot wrap; the readers below
    // rely on the same.
    while (tokens.size() - i >= 2) {
        if (tokens[i].kind == TokenKind::hex) {
            // The low end of each pair gives the length, two digits to a byte with an odd one
            // rounded up: 0000 gives 2 bytes, 000 also 2.
            const auto digits = static_cast<std::size_t>(std::count_if(tokens[i].text.begin(), tokens[i].text.end(), is_hex_digit));
            lengths.push_back((digits + 1) / 2);
        } else if (is_word(tokens[i], "endcodespacerange")) {
            return i + 1;
        }
        i += 2;
    }
    return i;
}

std::size_t read_bfchar(const std::vector<Token>& tokens, std::size_t i, CodeMap<MappedText>& map) {
    while (tokens.size() - i >= 2) {
        if (is_word(tokens[i], "endbfchar")) return i + 1;
        if (tokens[i].kind == TokenKind::hex && tokens[i + 1].kind == TokenKind::hex) {
            // Not incrementing, so text_of returns the text as it stands and the 0 in first is not
            // used.
            map.assign(token_code(tokens[i]), MappedText{token_text(tokens[i + 1]), 0, false});
        }
        i += 2;
    }
    return i;
}

std::size_t read_bfrange(const std::vector<Token>& tokens, std::size_t i, CodeMap<MappedText>& map) {
    while (tokens.size() - i >= 3) {
        if (is_word(tokens[i], "endbfrange")) return i + 1;
        // Moving on by one token, not three, lets the reader find the next pair of hex tokens
        // after a stray one.
        if (tokens[i].kind != TokenKind::hex || tokens[i + 1].kind != TokenKind::hex) {
            ++i;
            continue;
        }
        const std::uint32_t lo = token_code(tokens[i]);
        const std::uint32_t hi = token_code(tokens[i + 1]);
        const Token& third = tokens[i + 2];
        i += 3;
        if (third.kind == TokenKind::hex) {
            // A range maps at most 65536 codes; the bound wraps like the 32-bit codes do.
            const std::uint32_t last = std::min(hi, static_cast<std::uint32_t>(lo + 65535u));
            // Codes 0x10 to 0x12 with text 0041 become one entry with first 0x10; text_of then
            // gives A, B and C.
            map.assign(lo, last, MappedText{token_text(third), lo, true});
        } else if (third.kind == TokenKind::open) {
            // In the array form each hex token takes the next code, counted from lo: with lo 5,
            // the items 0041 and 0042 give 5 the text A and 6 the text B. Other tokens inside the
            // brackets use up no code.
            std::uint32_t code = lo;
            for (; i < tokens.size(); ++i) {
                if (tokens[i].kind == TokenKind::close) {
                    ++i;
                    break;
                }
                if (tokens[i].kind == TokenKind::hex) {
                    map.assign(code, MappedText{token_text(tokens[i]), 0, false});
                    ++code;
                }
            }
        }
    }
    return i;
}

}  // namespace

std::string text_of(const MappedText& entry, std::uint32_t code) {
    if (!entry.incrementing || code == entry.first || entry.text.empty()) return entry.text;
    std::u32string chars = unicode::decode(entry.text);
    // Only the last character is raised: "fA" with first 0x10 gives "fC" for code 0x12.
    const char32_t raised = chars.back() + (code - entry.first);
    // A surrogate or a value above U+10FFFF is not a character and cannot be encoded, so the
    // range's own text is given unraised.
    if ((raised >= 0xD800 && raised <= 0xDFFF) || raised > 0x10FFFF) return entry.text;
    chars.back() = raised;
    return unicode::encode(chars);
}

CharMap parse_cmap(std::string_view data) {
    CharMap result;
    const std::vector<Token> tokens = tokenize(data);
    std::size_t i = 0;
    while (i < tokens.size()) {
        const Token& t = tokens[i++];
        if (is_word(t, "begincodespacerange")) {
            i = read_code_space(tokens, i, result.code_lengths);
        } else if (is_word(t, "beginbfchar")) {
            i = read_bfchar(tokens, i, result.map);
        } else if (is_word(t, "beginbfrange")) {
            i = read_bfrange(tokens, i, result.map);
        }
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Users of
    // code_lengths may take its last element as the longest.
    std::sort(result.code_lengths.begin(), result.code_lengths.end());
    result.code_lengths.erase(std::unique(result.code_lengths.begin(), result.code_lengths.end()),
                              result.code_lengths.end());
    return result;
}

std::string hex_digits(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (is_hex_digit(c)) out.push_back(c);
    }
    return out;
}

std::uint32_t parse_hex_code(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    // Leading zeros do not count towards the eight digits: 0000000041 is 0x41, while nine digits
    // starting with 1 give 0.
    if (digits.size() - first > 8) return 0;
    std::uint32_t code = 0;
    for (char c : digits.substr(first)) code = (code << 4) | hex_value(c);
    return code;
}

std::string hex_text(std::string_view digits) {
    auto unit_at = [&](std::size_t i) {
        char16_t unit = 0;
        // The last group may have fewer than four digits and is read as the number it spells: 41
        // gives U+0041.
        for (char c : digits.substr(i, 4)) unit = static_cast<char16_t>((unit << 4) | hex_value(c));
        return unit;
    };
    auto is_low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 4) {
        const char16_t u = unit_at(i);
        // The size test comes before the look ahead, because substr throws when it starts past the
        // end.
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 < digits.size() && is_low(unit_at(i + 4))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of 4 below
            // skips the low half, which would otherwise be read again as unpaired.
            unicode::append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit_at(i + 4) - 0xDC00));
            i += 4;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            unicode::append_utf8(out, 0xFFFD);
        } else {
            unicode::append_utf8(out, u);
        }
    }
    return out;
}

}  // namespace korvelin::pdf::native::cmap
