// The helpers that need ICU's character database, apart from those that only read
// UTF-8: a program that reads statements alone does not load ICU.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "base/unicode.hpp"

namespace korvelin::unicode {
namespace {

// Separators other than the plain space, controls, format characters, private use
// and unassigned code points do not show as themselves.
bool is_printable(char32_t c) {
    // The plain space is let through before the category test, because its own category is
    // U_SPACE_SEPARATOR and the switch below would turn it down.
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return false;
        default: return true;
    }
}

}  // namespace

// Works on what `trim` leaves and looks for one code point that shows. The result is a view into
// the caller's text, even when empty. A broken byte is decoded as U+FFFD, which counts as visible,
// so a name made of broken bytes alone is kept.
std::string_view typed_name(std::string_view text) {
    const std::string_view trimmed = trim(text);
    bool visible = false;
    for (char32_t c : decode(trimmed)) {
        // The category alone is not enough: the Hangul filler U+3164 is a letter to ICU yet shows
        // nothing.
        if (is_white_space(c) || is_invisible_format(c)) continue;
        const auto type = u_charType(static_cast<UChar32>(c));
        if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR && type != U_SPACE_SEPARATOR &&
            type != U_LINE_SEPARATOR && type != U_PARAGRAPH_SEPARATOR)
            visible = true;
    }
    return visible ? trimmed : trimmed.substr(0, 0);
}

// Reads the text through `decode`, so an invalid byte comes out as U+FFFD and the original bytes
// cannot be restored from the result.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : decode(text)) {
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (is_printable(c)) {
                    append_utf8(out, c);
                } else {
                    out += ::fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                }
        }
    }
    out += '"';
    return out;
}

namespace {

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Goes from UTF-8 to UTF-16, maps there and comes back. A failure at any stage is not reported:
// the caller gets the text in its old case, with invalid bytes replaced.
std::string change_case(std::string_view text, CaseMapping mapping) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t u16_len = 0;
    // UTF-16 never needs more units than UTF-8 has bytes: one to three bytes make one unit, four
    // make two.
    std::vector<UChar> u16(text.size() + 1);
    u_strFromUTF8WithSub(u16.data(), static_cast<int32_t>(u16.size()), &u16_len, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return sanitize_utf8(text);

    // Full case mapping can grow the text ("İ" mapped-cases to two code points, "ß" upper-cases to "SS").
    std::vector<UChar> mapped(static_cast<std::size_t>(u16_len) + 16);
    int32_t mapped_len = 0;
    // Two rounds are enough, since on overflow ICU reports the full length needed. The status is
    // reset each time because ICU calls return at once when handed a failed one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        mapped_len = mapping(mapped.data(), static_cast<int32_t>(mapped.size()), u16.data(), u16_len, "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            mapped.resize(static_cast<std::size_t>(mapped_len) + 1);
            continue;
        }
        break;
    }
    if (U_FAILURE(status)) return sanitize_utf8(text);

    // One UTF-16 unit takes at most three bytes of UTF-8, and a surrogate pair takes four for two
    // units.
    std::string out(static_cast<std::size_t>(mapped_len) * 3 + 1, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, mapped.data(), mapped_len, &status);
    if (U_FAILURE(status)) return sanitize_utf8(text);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

}  // namespace

std::string to_lower(std::string_view text) { return change_case(text, u_strToLower); }
std::string to_upper(std::string_view text) { return change_case(text, u_strToUpper); }

}  // namespace korvelin::unicode
