/*
 * Turns UTF-8 fixture text into the bytes of a chosen encoding and joins cells into CSV text.
 * encoded() copies UTF-8 as it is, and otherwise decodes the text and writes it one character at a
 * time, through utf16() or one of three single-byte mappings. Those mappings give -1 for a
 * character they have no byte for, and encoded() alone turns that into a test failure.
 */
#include "support/bank_file_bytes.hpp"

#include <gtest/gtest.h>

#include "base/unicode.hpp"

namespace korvelin::testing {
namespace {

// Both alphabets hold 32 letters in the same order, so one index serves either case. Ё is not
// among them and needs its own case in each mapping.
constexpr std::u32string_view kLower = U"абвгдежзийклмнопрстуфхцчшщъыьэюя";
constexpr std::u32string_view kUpper = U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
// KOI8-R's letters from 0xC0 on, lowercase; the uppercase ones follow at 0xE0 in the same order.
constexpr std::u32string_view kKoiOrder = U"юабцдефгхийклмнопярстужвьызшэщчъ";

int index_in(std::u32string_view letters, char32_t c) {
    const std::size_t at = letters.find(c);
    return at == std::u32string_view::npos ? -1 : static_cast<int>(at);
}

char32_t lower_of(char32_t c) {
    const int upper = index_in(kUpper, c);
    return upper >= 0 ? kLower[static_cast<std::size_t>(upper)] : c;
}

// Each case is one unbroken run of 32 bytes: «Б» has index 1 and becomes 0xC1, «б» 0xE1.
int windows1251(char32_t c) {
    if (const int i = index_in(kUpper, c); i >= 0) return 0xC0 + i;
    if (const int i = index_in(kLower, c); i >= 0) return 0xE0 + i;
    switch (c) {
        case U'Ё': return 0xA8;
        case U'ё': return 0xB8;
        case U'«': return 0xAB;
        case U'»': return 0xBB;
        case U'№': return 0xB9;
        case 0xA0: return 0xA0;
        case U'–': return 0x96;
        case U'—': return 0x97;
        default: return -1;
    }
}

// The lowercase letters are split: the first 16 run from 0xA0, the rest from 0xE0, so «п» is 0xAF
// and «р» 0xE0. Guillemets and dashes have no byte here.
int cp866(char32_t c) {
    if (const int i = index_in(kUpper, c); i >= 0) return 0x80 + i;
    if (const int i = index_in(kLower, c); i >= 0) return i < 16 ? 0xA0 + i : 0xE0 + (i - 16);
    switch (c) {
        case U'Ё': return 0xF0;
        case U'ё': return 0xF1;
        case U'№': return 0xFC;
        case 0xA0: return 0xFF;
        default: return -1;
    }
}

int koi8r(char32_t c) {
    if (const int i = index_in(kKoiOrder, c); i >= 0) return 0xC0 + i;
    // An uppercase letter is looked up by its lowercase form: «А» finds «а» at index 1 and becomes
    // 0xE1.
    if (const int i = index_in(kKoiOrder, lower_of(c)); i >= 0 && index_in(kUpper, c) >= 0) return 0xE0 + i;
    switch (c) {
        case U'Ё': return 0xB3;
        case U'ё': return 0xA3;
        case 0xA0: return 0x9A;
        default: return -1;
    }
}

void utf16(std::string& out, char32_t c, bool big_endian) {
    const auto unit = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out.push_back(big_endian ? hi : lo);
        out.push_back(big_endian ? lo : hi);
    };
    // A character above U+FFFF takes two units, the high surrogate first in either byte order:
    // U+1F600 gives D83D, then DE00. Only the bytes within a unit change places.
    if (c >= 0x10000) {
        unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(c));
    }
}

}  // namespace

std::string encoded(std::string_view utf8, FixtureEncoding encoding) {
    switch (encoding) {
        case FixtureEncoding::utf8:
            return std::string(utf8);
        case FixtureEncoding::utf8_bom: {
            std::string out("\xEF\xBB\xBF", 3);
            out.append(utf8);
            return out;
        }
        default:
            break;
    }
    std::string out;
    const bool big = encoding == FixtureEncoding::utf16be_bom;
    if (encoding == FixtureEncoding::utf16le_bom) out.append("\xFF\xFE", 2);
    if (big) out.append("\xFE\xFF", 2);
    for (const char32_t c : unicode::decode(utf8)) {
        if (encoding == FixtureEncoding::utf16le_bom || big) {
            utf16(out, c, big);
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const int byte = encoding == FixtureEncoding::windows1251 ? windows1251(c)
                         : encoding == FixtureEncoding::cp866     ? cp866(c)
                                                                  : koi8r(c);
        // The check does not stop the test, so a '?' keeps the output going. UTF-16 never gets
        // here and takes any character.
        EXPECT_GE(byte, 0) << "no byte for U+" << std::hex << static_cast<unsigned>(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

// An empty row still gives its CRLF, which makes a blank line.
std::string csv_text(std::initializer_list<std::initializer_list<std::string_view>> rows, char delimiter) {
    std::string out;
    for (const auto& row : rows) {
        bool first = true;
        for (const std::string_view cell : row) {
            if (!first) out.push_back(delimiter);
            out.append(cell);
            first = false;
        }
        out.append("\r\n");
    }
    return out;
}

}  // namespace korvelin::testing
