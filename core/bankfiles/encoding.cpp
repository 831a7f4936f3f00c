/*
 * Turns the bytes of a bank file into checked UTF-8 and works out the encoding when the caller has
 * none. The single-byte encodings share one design: a 128-entry table for the bytes above ASCII,
 * which decode_single indexes, encode_single searches backwards and score_in turns into letter
 * kinds. detect asks the byte-order mark, the 1C header, UTF-8 validity and the scores, in that
 * order; decode never calls it, so the encoding has to be chosen first and passed in. Positions in
 * errors count from the start of the file, mark included, which is why the UTF-8 and UTF-16 paths
 * carry an offset.
 */
#include "bankfiles/encoding.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "base/unicode.hpp"

namespace korvelin::bankfiles {
namespace {

// The upper half of each single-byte table (0x80..0xFF); the lower half is ASCII. Zero
// marks a byte the encoding does not define.
using UpperHalf = std::array<char16_t, 128>;

// Indexed by the byte minus 0x80, so an entry's place is its meaning: one value added or dropped
// shifts the reading of the bytes after it. A list that is too short still compiles, and the
// entries left over become zero, that is, undefined bytes.
constexpr UpperHalf kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// No entry is zero here or in the KOI8-R table, so decode_single refuses no byte above ASCII in
// either. A successful decode therefore does not show that the encoding was the right one; detect
// has to compare scores.
constexpr UpperHalf kCp866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The letters do not stand in alphabetical order, so a letter's weight or case can't be worked out
// from the byte. The scoring looks at the code point after the table lookup instead.
constexpr UpperHalf kKoi8r = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

// Western European text (an OFX of a foreign bank, «Café»).
constexpr UpperHalf kWindows1252 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// encoding_name and encoding_named both search this list, one in each direction. An encoding added
// to the enum needs an entry here too, or encoding_name falls back to "utf-8" for it.
constexpr std::pair<Encoding, std::string_view> kNames[] = {
    {Encoding::utf8, "utf-8"},   {Encoding::utf16, "utf-16"}, {Encoding::windows1251, "windows-1251"},
    {Encoding::cp866, "cp866"}, {Encoding::koi8r, "koi8-r"}, {Encoding::windows1252, "windows-1252"},
};

// Null means the encoding is not a single-byte one. reading_score tests for that; decode, detect
// and exchange_file_encoding dereference the result at once, because they ask only about encodings
// that have a table.
const UpperHalf* single_byte_table(Encoding encoding) {
    switch (encoding) {
        case Encoding::windows1251:
            return &kWindows1251;
        case Encoding::cp866:
            return &kCp866;
        case Encoding::koi8r:
            return &kKoi8r;
        case Encoding::windows1252:
            return &kWindows1252;
        case Encoding::utf8:
        case Encoding::utf16:
            break;
    }
    return nullptr;
}

// Compared with decoded code points, not raw bytes, so the one constant serves UTF-8 and both byte
// orders of UTF-16.
constexpr char32_t kByteOrderMark = 0xFEFF;

// The length tells success from failure, not the value: a NUL byte is a valid step with value 0
// and length 1.
struct Utf8Step {
    char32_t value = 0;
    std::size_t length = 0;  // 0: no valid sequence starts here
};

// The strict sequence at `at`: no overlong form, no surrogate, nothing past U+10FFFF.
Utf8Step utf8_at(std::string_view text, std::size_t at) {
    // The cast matters where char is signed: a byte above 0x7F would otherwise be negative and
    // fail the comparisons and masks below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return {first, 1};
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest code point that needs this many bytes. A smaller value is an overlong form: C0
    // 80 gives 0, below 0x80, and is refused.
    char32_t least = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F, least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F, least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07, least = 0x10000;
    } else {
        // A continuation byte (0x80..0xBF) or a byte from 0xF8 up can't start a sequence.
        return {};
    }
    // Has to come before the loop, which reads length - 1 bytes past the first with no bounds
    // check of its own.
    if (at + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC,
        // with length 3.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

// A NUL or a byte-order mark has no place in the text of a statement.
Status text_character(char32_t c, std::size_t at) {
    if (c == 0) return fail(::fmt::format("нулевой байт на позиции {}", at));
    if (c == kByteOrderMark) return fail(::fmt::format("метка порядка байтов внутри текста на позиции {}", at));
    return {};
}

// Takes no offset, unlike the other decoders: decode refuses a byte-order mark under a single-byte
// encoding, so the text always starts at the file's first byte.
Result<std::string> decode_single(std::string_view bytes, const UpperHalf& table, std::string_view name) {
    std::string out;
    // A first guess, not a limit: a Cyrillic letter grows from one byte to two, so text made
    // mostly of such letters outgrows it and the string reallocates.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            KRV_CHECK(text_character(byte, i));
            out.push_back(static_cast<char>(byte));
            continue;
        }
        const char16_t c = table[byte - 0x80];
        // Only the zero entry needs refusing here. No table holds the byte-order mark, so
        // text_character is not called for bytes above ASCII.
        if (c == 0) return fail(::fmt::format("байт 0x{:02X} на позиции {} не из кодировки {}", byte, i, name));
        unicode::append_utf8(out, c);
    }
    return out;
}

// UTF-8 text is its own bytes once every character is checked.
Status check_utf8(std::string_view bytes, std::size_t offset) {
    // One bit per byte: the lowest in kLowBits, the highest in kHighBits. The test looks at each
    // of the eight bytes alike, so the machine's byte order does not matter.
    constexpr std::uint64_t kLowBits = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    for (std::size_t i = 0; i < bytes.size();) {
        // Eight bytes of ASCII with no zero byte among them need no closer look.
        if (bytes.size() - i >= 8) {
            std::uint64_t word = 0;
            // memcpy because the position may be unaligned; reading through a cast pointer would
            // be undefined behaviour.
            std::memcpy(&word, bytes.data() + i, 8);
            // The first half rejects any byte from 0x80 up. The second is non-zero exactly when
            // some byte is zero: 0x00 - 0x01 borrows and sets the high bit, while 0x41 - 0x01 =
            // 0x40 does not. A word that fails is not yet an error; the steps below take one
            // character and find the exact position.
            if ((word & kHighBits) == 0 && ((word - kLowBits) & ~word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            if (bytes[i] == 0) KRV_CHECK(text_character(0, offset + i));
            ++i;
            continue;
        }
        const Utf8Step point = utf8_at(bytes, i);
        // Must be tested before advancing: a length of 0 would leave i in place and the loop would
        // never end.
        if (point.length == 0)
            return fail(::fmt::format("неверная последовательность UTF-8 на позиции {}", offset + i));
        KRV_CHECK(text_character(point.value, offset + i));
        i += point.length;
    }
    return {};
}

// The offset is the size of the mark already cut off, used only to make error positions match the
// file.
Result<std::string> decode_utf8(std::string_view bytes, std::size_t offset) {
    KRV_CHECK(check_utf8(bytes, offset));
    return std::string(bytes);
}

Result<std::string> decode_utf16(std::string_view bytes, bool big_endian, std::size_t offset) {
    // Lets the loop read units in pairs of bytes without checking that the second byte exists.
    if (bytes.size() % 2 != 0) return fail("нечётное число байтов в тексте UTF-16");
    std::string out;
    // Enough for any input: a two-byte unit becomes at most three bytes of UTF-8, and a four-byte
    // surrogate pair becomes four.
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t first = unit(i);
        char32_t c = first;
        if (first >= 0xD800 && first <= 0xDBFF) {
            // A high surrogate at the very end gets 0 as its partner, which lies outside the
            // low-surrogate range and so is refused like any other broken pair.
            const char16_t second = i + 2 < bytes.size() ? unit(i + 2) : char16_t{0};
            if (second < 0xDC00 || second > 0xDFFF)
                return fail(::fmt::format("неверная пара UTF-16 на позиции {}", offset + i));
            // Each half carries ten bits above 0x10000. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
            // Skips the low half, which the loop would otherwise meet alone and refuse. The
            // position passed to text_character below then points at that half, but a pair is at
            // least 0x10000 and can't fail that check.
            i += 2;
        } else if (first >= 0xDC00 && first <= 0xDFFF) {
            return fail(::fmt::format("неверная пара UTF-16 на позиции {}", offset + i));
        }
        KRV_CHECK(text_character(c, offset + i));
        unicode::append_utf8(out, c);
    }
    return out;
}

// А..я is one unbroken block; Ё and ё lie outside it and need naming. Other Cyrillic letters, such
// as the Ukrainian ones, do not count.
bool is_russian_letter(char16_t c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }

// How many bytes above ASCII the table reads as letters that pass `letter`.
template <class Letter>
std::size_t letters_in(std::string_view bytes, const UpperHalf& table, Letter letter) {
    // Asks the question once per table entry, so the pass over the file is a plain lookup however
    // costly `letter` is.
    std::array<bool, 128> counted{};
    for (std::size_t i = 0; i < table.size(); ++i) counted[i] = letter(table[i]);
    std::size_t count = 0;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && counted[b - 0x80]) ++count;
    }
    return count;
}

// What a character is to a reading's score: a letter of which script and case, and the
// weight of a Russian letter (how often Russian text uses it, in hundredths of a percent).
enum class Script : std::uint8_t { none, latin, cyrillic };
// The default, Script::none, is what ends a word in score_in: digits, spaces, punctuation and
// undefined bytes all get it.
struct LetterKind {
    Script script = Script::none;
    bool upper = false;
    std::int32_t weight = 0;
};

// а б в г д е ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я
constexpr std::int32_t kRussianWeights[32] = {801, 159, 454, 170, 298, 845, 94, 165, 735, 121, 349,
                                              440, 321, 670, 1097, 281, 473, 547, 626, 262, 26, 97,
                                              48, 144, 73, 36, 4, 190, 174, 32, 64, 201};
// Kept apart because ё is not in the contiguous block that indexes kRussianWeights.
constexpr std::int32_t kYoWeight = 4;
// More than any letter weighs: a word read in a wrong table costs more than it brings.
constexpr std::int64_t kBadWordPenalty = 2000;

// Only Russian letters weigh anything. Latin and other Cyrillic letters weigh 0 yet keep their
// script and case, so they can't raise a score but can still make a word bad.
LetterKind letter_kind(char32_t c) {
    if (c >= U'A' && c <= U'Z') return {Script::latin, true, 0};
    if (c >= U'a' && c <= U'z') return {Script::latin, false, 0};
    // Both cases index the same weights: О (0x041E) and о (0x043E) each give index 14, weight
    // 1097.
    if (c >= 0x0410 && c <= 0x042F) return {Script::cyrillic, true, kRussianWeights[c - 0x0410]};
    if (c >= 0x0430 && c <= 0x044F) return {Script::cyrillic, false, kRussianWeights[c - 0x0430]};
    if (c == 0x0401) return {Script::cyrillic, true, kYoWeight};
    if (c == 0x0451) return {Script::cyrillic, false, kYoWeight};
    if (c >= 0x0400 && c <= 0x040F) return {Script::cyrillic, true, 0};
    if (c >= 0x0450 && c <= 0x045F) return {Script::cyrillic, false, 0};
    if (c >= 0x0460 && c <= 0x04FF) return {Script::cyrillic, c % 2 == 0, 0};
    // 0x00D7 and, below, 0x00F7 are the multiplication and division signs, which sit among the
    // letters.
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return {Script::latin, true, 0};
    if (c >= 0x00DF && c <= 0x00FF && c != 0x00F7) return {Script::latin, false, 0};
    if (c >= 0x0100 && c <= 0x017F) return {Script::latin, c % 2 == 0, 0};
    if (c == 0x0178) return {Script::latin, true, 0};
    if (c == 0x0192) return {Script::latin, false, 0};
    return {};
}

// Sums the letter weights and takes one penalty per bad word. "Да" scores 298 + 801 = 1099; the
// same letters read as "дА" score 1099 - 2000 = -901. With a table that has no Cyrillic the result
// can't rise above 0.
std::int64_t score_in(std::string_view bytes, const UpperHalf& table) {
    std::array<LetterKind, 256> kinds{};
    for (std::size_t b = 0; b < 128; ++b) kinds[b] = letter_kind(static_cast<char32_t>(b));
    for (std::size_t b = 0; b < 128; ++b) kinds[128 + b] = letter_kind(table[b]);
    std::int64_t score = 0;
    // The word being read: its scripts, whether a lower-case letter came, whether it is bad.
    bool latin = false, cyrillic = false, lower_seen = false, bad = false;
    // Charges a word at most once, however many faults it has. Called again between words it
    // changes nothing, since the flags are already clear.
    const auto end_word = [&] {
        if (bad || (latin && cyrillic)) score -= kBadWordPenalty;
        latin = cyrillic = lower_seen = bad = false;
    };
    for (const char byte : bytes) {
        const LetterKind& k = kinds[static_cast<unsigned char>(byte)];
        if (k.script == Script::none) {
            end_word();
            continue;
        }
        score += k.weight;
        (k.script == Script::latin ? latin : cyrillic) = true;
        if (k.upper && lower_seen) bad = true;
        if (!k.upper) lower_seen = true;
    }
    // The last word may run to the end of the bytes with no separator after it.
    end_word();
    return score;
}

// Russian text in its table reads nearly every byte above ASCII as a letter (the rest
// are quotes, dashes, a number sign); bytes of no Russian text read about half as letters.
bool reads_as_russian(std::string_view bytes, const UpperHalf& table) {
    std::size_t high = 0;
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) ++high;
    // At least four fifths, in whole numbers: of 10 high bytes, 8 must be Russian letters. With no
    // high bytes the test passes as 0 >= 0.
    return letters_in(bytes, table, is_russian_letter) * 5 >= high * 4;
}

// The text in a single-byte table: each character's byte, none when one is not in it.
std::optional<std::string> encode_single(std::u32string_view text, const UpperHalf& table) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A linear search, fine for short keys. U+0000 took the ASCII branch above, so a search
        // can't stop at an undefined entry.
        std::size_t i = 0;
        while (i < table.size() && table[i] != c) ++i;
        if (i == table.size()) return std::nullopt;
        out.push_back(static_cast<char>(0x80 + i));
    }
    return out;
}

// The encoding a 1C exchange file names in its header (Кодировка=Windows|DOS), looked
// for in the header's first lines as either table writes the key.
std::optional<Encoding> exchange_file_encoding(std::string_view bytes) {
    constexpr std::string_view kMagic = "1CClientBankExchange";
    if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const std::string_view head = bytes.substr(0, 4096);
    for (const Encoding table : {Encoding::windows1251, Encoding::cp866}) {
        // The leading line break ties the key to the start of a line, so the same word inside a
        // value does not match. It can be required because the magic text occupies the first line.
        const std::optional<std::string> key = encode_single(U"\nКодировка=", *single_byte_table(table));
        if (!key) continue;
        const std::size_t at = head.find(*key);
        if (at == std::string_view::npos) continue;
        std::string_view value = head.substr(at + key->size());
        // Cuts at either character, so CRLF and LF files give the same value. An unknown value is
        // not an error: the loop goes on, and detect falls back to its later steps.
        value = value.substr(0, value.find_first_of("\r\n"));
        if (value == "Windows") return Encoding::windows1251;
        if (value == "DOS") return Encoding::cp866;
    }
    return std::nullopt;
}

}  // namespace

std::string_view encoding_name(Encoding encoding) {
    for (const auto& [named, name] : kNames)
        if (named == encoding) return name;
    // Reached only for a value that has no entry in kNames.
    return "utf-8";
}

// An exact, case-sensitive match: "utf-8" is found, "UTF-8" is not.
std::optional<Encoding> encoding_named(std::string_view name) {
    for (const auto& [encoding, named] : kNames)
        if (named == name) return encoding;
    return std::nullopt;
}

std::optional<ByteOrderMark> byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return ByteOrderMark{Encoding::utf8, 3, false};
    if (bytes.starts_with("\xFF\xFE")) return ByteOrderMark{Encoding::utf16, 2, false};
    if (bytes.starts_with("\xFE\xFF")) return ByteOrderMark{Encoding::utf16, 2, true};
    return std::nullopt;
}

Result<std::string> decode(std::string_view bytes, Encoding encoding) {
    const std::optional<ByteOrderMark> mark = byte_order_mark(bytes);
    // The mark outranks the caller's choice. As marks are only ever UTF-8 or UTF-16, a single-byte
    // encoding gets past this line only when there is no mark.
    if (mark && mark->encoding != encoding)
        return fail(::fmt::format("метка порядка байтов {}, а не {}", encoding_name(mark->encoding), encoding_name(encoding)));
    const std::size_t skipped = mark ? mark->size : 0;
    const std::string_view text = bytes.substr(skipped);
    switch (encoding) {
        case Encoding::utf8:
            return decode_utf8(text, skipped);
        case Encoding::utf16:
            return decode_utf16(text, mark && mark->big_endian, skipped);
        case Encoding::windows1251:
        case Encoding::cp866:
        case Encoding::koi8r:
        case Encoding::windows1252:
            break;
    }
    return decode_single(text, *single_byte_table(encoding), encoding_name(encoding));
}

// For UTF-8 the result points into `bytes` and `decoded` is left untouched; otherwise it points
// into `decoded`. The caller has to keep both alive and unchanged while using the view.
Result<std::string_view> decoded_view(std::string_view bytes, Encoding encoding, std::string& decoded) {
    if (encoding == Encoding::utf8) {
        const std::optional<ByteOrderMark> mark = byte_order_mark(bytes);
        if (!mark || mark->encoding == encoding) {
            const std::size_t skipped = mark ? mark->size : 0;
            KRV_CHECK(check_utf8(bytes.substr(skipped), skipped));
            return bytes.substr(skipped);
        }
    }
    // UTF-8 bytes under a UTF-16 mark also come here, so that decode words the refusal.
    KRV_TRY(decoded, decode(bytes, encoding));
    return std::string_view(decoded);
}

std::int64_t reading_score(std::string_view bytes, Encoding encoding) {
    const UpperHalf* table = single_byte_table(encoding);
    return table ? score_in(bytes, *table) : 0;
}

std::optional<Encoding> detect(std::string_view bytes) {
    if (const std::optional<ByteOrderMark> mark = byte_order_mark(bytes)) return mark->encoding;
    // Comes before the UTF-8 test, so a header that names its encoding decides even when the bytes
    // would pass as UTF-8.
    if (const std::optional<Encoding> named = exchange_file_encoding(bytes)) return *named;
    if (unicode::is_valid_utf8(bytes)) return Encoding::utf8;
    Encoding best = Encoding::windows1251;
    std::int64_t most = reading_score(bytes, best);
    // windows-1252 is not a candidate and is never returned; a caller has to ask for it by name.
    for (const Encoding other : {Encoding::cp866, Encoding::koi8r}) {
        const std::int64_t score = reading_score(bytes, other);
        // Strictly greater, so a tie between cp866 and KOI8-R stays with cp866.
        if (score > most) {
            best = other;
            most = score;
        }
    }
    // The scores only rank the tables against each other; this asks whether the winner is good
    // enough at all.
    if (!reads_as_russian(bytes, *single_byte_table(best))) return std::nullopt;
    return best;
}

}  // namespace korvelin::bankfiles
