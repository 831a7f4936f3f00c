/*
 * Brings a typed amount to plain decimal text and tells from that text whether it is finer than
 * hundredths.
 */
#include "notation/typed_amount.hpp"

#include "base/unicode.hpp"

namespace korvelin::notation {
namespace {

// Each `from` in `text` written as `to`, in one pass.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    // Only what follows a match is searched again, never the replacement.
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

}  // namespace

// "−1 234,50" loses its space, then becomes "−1234.50" and last "-1234.50".
std::string plain_amount_text(std::string_view typed) {
    return replace_all(replace_all(unicode::strip_whitespace(typed), ",", "."), "\u2212", "-");
}

bool digits_past_two_places(std::string_view plain) {
    std::size_t point = plain.find('.');
    if (point == std::string_view::npos) return false;
    int place = 0;
    for (char c : plain.substr(point + 1)) {
        if (c == '_') continue;
        // Zeros and digits count as places, "_" does not: "1.2300" gives false, while in "0.50_1"
        // the 1 stands third and gives true.
        if (++place > 2 && c != '0') return true;
    }
    return false;
}

}  // namespace korvelin::notation
