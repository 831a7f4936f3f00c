#pragma once
// Unicode text helpers over UTF-8.
#include <string>
#include <string_view>

namespace korvelin::unicode {

// Unicode White_Space property.
bool is_white_space(char32_t c);
// A control character: C0 (U+0000–U+001F), DEL or C1 (U+0080–U+009F).
bool is_control(char32_t c);
// A bidirectional embedding, override or isolate (U+202A–U+202E, U+2066–U+2069): what
// follows it is shown in another order than it is stored.
bool is_bidi_override(char32_t c);
// Unicode's Default_Ignorable_Code_Point: what shows nothing where it is not understood
// (zero-width characters and joiners, bidirectional marks and overrides, variation
// selectors, fillers, tags, the soft hyphen).
bool is_default_ignorable(char32_t c);
// A character that shows nothing and could make two names that look alike differ: every
// default-ignorable one, and the interlinear annotation marks U+FFF9–U+FFFB, which are no
// default-ignorable code points but show nothing either.
bool is_invisible_format(char32_t c);
// Whether a name typed now may hold `c`: a control character that is no White_Space
// (a tab or a line break is a blank) and an invisible format character
// (is_invisible_format, bidirectional overrides and isolates among them) may not.
bool fits_typed_name(char32_t c);
// Leading and trailing White_Space removed.
std::string_view trim(std::string_view text);
// A name the user typed, trimmed as `trim` does; the empty text when it holds no
// visible character (only controls, format characters such as U+200B, or white space),
// so that every check of an empty name refuses an invisible one too.
std::string_view typed_name(std::string_view text);
// Runs of White_Space turned into one ASCII space, ends trimmed.
std::string squeeze_spaces(std::string_view text);
// Every White_Space character removed; the rest, invalid bytes included, stays in order.
std::string strip_whitespace(std::string_view text);
// The text between double quotes, with \" \\ \t \r \n \0 and \u{…} for other
// non-printable characters; printable ones (Cyrillic, currency signs) stay.
std::string quoted(std::string_view text);
// Full lower-casing with the root locale (ICU), "ДОМ" -> "дом".
std::string to_lower(std::string_view text);
// Full upper-casing with the root locale, "usd" -> "USD".
std::string to_upper(std::string_view text);
// Number of code points (invalid bytes count one each).
std::size_t char_count(std::string_view text);
// The first `count` code points (invalid bytes count one each), all of `text` when shorter.
std::string_view first_chars(std::string_view text, std::size_t count);
// Invalid UTF-8 sequences replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
// Decodes code points; invalid bytes become U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// The code point starting at byte `at` (< text.size()) and its length in bytes; an
// invalid byte is U+FFFD of length 1.
struct CodePoint {
    char32_t value;
    std::size_t length;
};
CodePoint code_point_at(std::string_view text, std::size_t at);

}  // namespace korvelin::unicode
