#include "base/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

namespace korvelin {
namespace {

TEST(Unicode, WhiteSpaceIsTheUnicodeSet) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u2009',
                       U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'_', U'\u200B', U'\uFEFF', U'\u180E', U'\u2060', U'\0'})
        EXPECT_FALSE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
}

// The table written from Unicode's Default_Ignorable_Code_Point list agrees with the
// system's character database on every code point; the characters that show nothing and
// may not be in a name are those and the interlinear annotation marks.
TEST(Unicode, DefaultIgnorableIsUnicodesListOnEveryCodePoint) {
    int ignorable = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool listed = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
        ASSERT_EQ(unicode::is_default_ignorable(c), listed) << "U+" << std::hex << static_cast<unsigned>(c);
        ignorable += listed ? 1 : 0;
        if (c >= 0xFFF9 && c <= 0xFFFB) EXPECT_TRUE(unicode::is_invisible_format(c));
        else EXPECT_EQ(unicode::is_invisible_format(c), listed);
    }
    EXPECT_GT(ignorable, 4000);  // the tags and the variation selectors' supplement among them
}

TEST(Unicode, SqueezeTurnsEveryWhiteSpaceRunIntoOneSpace) {
    EXPECT_EQ(unicode::squeeze_spaces("  ООО\u00A0\u00A0 РОМАШКА\u2009\t г.\n"), "ООО РОМАШКА г.");
    EXPECT_EQ(unicode::squeeze_spaces("1\u202F234,56\u3000₽"), "1 234,56 ₽");
    EXPECT_EQ(unicode::squeeze_spaces("\u00A0\u2009 "), "");
    EXPECT_EQ(unicode::squeeze_spaces("без\u200Bпробела"), "без\u200Bпробела");
}

TEST(Unicode, StripRemovesEveryWhiteSpaceAndKeepsTheRest) {
    const std::string blanks =
        " \t\n\r\f\v\u0085\u00a0\u1680\u2000\u2001\u2005\u200a\u2028\u2029\u202f\u205f\u3000";
    EXPECT_EQ(unicode::strip_whitespace("1" + blanks + "2"), "12");
    // A zero-width space is no White_Space; bytes that are no character stay as they are.
    EXPECT_EQ(unicode::strip_whitespace("1\u200b2 \xff\xe2\x80"), "1\u200b2\xff\xe2\x80");
    EXPECT_EQ(unicode::strip_whitespace(""), "");
}

TEST(Unicode, TrimRemovesOnlyTheEnds) {
    EXPECT_EQ(unicode::trim("\u00A0 05.03.2024\u2009"), "05.03.2024");
    EXPECT_EQ(unicode::trim(" а  б "), "а  б");
    EXPECT_EQ(unicode::trim("\u3000"), "");
    EXPECT_EQ(unicode::trim(""), "");
}

// Trimming reads only the ends where it can: on texts of every kind, the valid and the
// broken, it gives what reading each character from the first does.
TEST(Unicode, TrimAtTheEndsIsTrimReadThrough) {
    const auto read_through = [](std::string_view text) {
        std::size_t first = text.size(), last = 0;
        for (std::size_t at = 0; at < text.size();) {
            const unicode::CodePoint c = unicode::code_point_at(text, at);
            if (!unicode::is_white_space(c.value)) {
                if (first == text.size()) first = at;
                last = at + c.length;
            }
            at += c.length;
        }
        return first == text.size() ? text.substr(0, 0) : text.substr(first, last - first);
    };
    // Pieces: white space of every length, letters, broken and cut sequences.
    const std::vector<std::string> pieces = {" ", "\t", "\u00A0", "\u2009", "\u3000", "a", "7", "я", "€", "😀",
                                             "\xC2", "\xA0", "\x85", "\xE2\x80", "\xD0", "\xF0\x9F\x98", "\xFF",
                                             "\xC0\xA0", "\xED\xA0\x80"};
    std::mt19937 random(7);
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        for (std::size_t n = random() % 7; n > 0; --n) text += pieces[random() % pieces.size()];
        ASSERT_EQ(unicode::trim(text), read_through(text)) << ::testing::PrintToString(text);
    }
}

TEST(VisibleNames, ATypedNameNeedsACharacterThatShows) {
    using namespace std::string_literals;
    struct Case {
        std::string typed;
        std::string name;  // empty: nothing visible
    };
    const Case cases[] = {
        {"\0"s, ""},
        {"\u200b", ""},                         // zero width space, a format character
        {"\u2060", ""},                         // word joiner
        {"\ufeff", ""},                         // byte order mark
        {"\u00ad\u200e\u202e", ""},             // soft hyphen, direction marks
        {"\u3164\uffa0\u115f", ""},             // Hangul fillers, letters that show nothing
        {"\U000E0041\u200d\ufe0f", ""},         // a tag, a joiner, a variation selector
        {" \t\u2028\u3000\x01\x7f\u0085", ""},  // white space and controls
        {"", ""},
        {" Вклад\u00a0", "Вклад"},
        {"\u200bВклад", "\u200bВклад"},  // a visible character makes it a name, kept as typed
        {"\0a"s, "\0a"s},
        {"\xff", "\xff"},  // an invalid byte is not hidden
    };
    for (const Case& c : cases) EXPECT_EQ(unicode::typed_name(c.typed), c.name) << ::testing::PrintToString(c.typed);
}

TEST(Unicode, LowerCasingIsFullAndLocaleFree) {
    EXPECT_EQ(unicode::to_lower("ООО РОМАШКА Ёлка"), "ооо ромашка ёлка");
    EXPECT_EQ(unicode::to_lower("ABC xyz 123"), "abc xyz 123");
    EXPECT_EQ(unicode::to_lower("İ"), "i\u0307");    // grows to two code points
    EXPECT_EQ(unicode::to_lower("I"), "i");          // root locale, not Turkish
    EXPECT_EQ(unicode::to_lower("ẞ"), "ß");
    EXPECT_EQ(unicode::to_lower("ΟΔΟΣ"), "οδος");    // final sigma
    EXPECT_EQ(unicode::to_lower(std::string(1000, 'I')), std::string(1000, 'i'));
    EXPECT_EQ(unicode::to_lower(""), "");
    EXPECT_EQ(unicode::to_lower("A\xffZ"), "a\uFFFDz");
}

TEST(Unicode, UpperCasingIsFullAndLocaleFree) {
    EXPECT_EQ(unicode::to_upper("usd"), "USD");
    EXPECT_EQ(unicode::to_upper("ооо ромашка ёлка"), "ООО РОМАШКА ЁЛКА");
    EXPECT_EQ(unicode::to_upper("i"), "I");  // root locale, not Turkish
    EXPECT_EQ(unicode::to_upper("ß"), "SS");  // grows
    EXPECT_EQ(unicode::to_upper(std::string(500, 'a') + "ßßß"), std::string(500, 'A') + "SSSSSS");
    EXPECT_EQ(unicode::to_upper("ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß ß"), "SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS SS");
    EXPECT_EQ(unicode::to_upper(""), "");
    EXPECT_EQ(unicode::to_upper("a\xffz"), "A\uFFFDZ");
}

TEST(Unicode, Utf8ValidationIsStrict) {
    EXPECT_TRUE(unicode::is_valid_utf8("abc Ж € 😀"));
    EXPECT_TRUE(unicode::is_valid_utf8(""));
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
                            "\x80", "\xd0", "\xe2\x82", "a\xff" "b"})
        EXPECT_FALSE(unicode::is_valid_utf8(bad)) << bad;
}

TEST(Unicode, SanitizeDecodeAndEncode) {
    EXPECT_EQ(unicode::sanitize_utf8("a\xff\xd0б"), "a\uFFFD\uFFFDб");
    EXPECT_EQ(unicode::sanitize_utf8("чисто"), "чисто");
    EXPECT_EQ(unicode::decode("aЖ😀"), U"aЖ😀");
    EXPECT_EQ(unicode::encode(U"aЖ😀"), "aЖ😀");
    EXPECT_EQ(unicode::encode(std::u32string(1, char32_t(0xD800))), "\uFFFD");
    EXPECT_EQ(unicode::char_count("aЖ😀\xff"), 4u);
}

}  // namespace
}  // namespace korvelin
