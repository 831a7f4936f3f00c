#include "commands/amount.hpp"

#include "base/unicode.hpp"

namespace korvelin::commands {
namespace {

constexpr const char* kTooManyPlaces = "больше двух знаков после запятой";

// The code point at the front of `text` and its length in bytes; an invalid sequence
// is one byte that is no character.
std::pair<char32_t, std::size_t> front_code_point(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size()) return {U'\uFFFD', 1};
    if (!unicode::is_valid_utf8(text.substr(0, length))) return {U'\uFFFD', 1};
    std::u32string decoded = unicode::decode(text.substr(0, length));
    return {decoded.empty() ? U'\uFFFD' : decoded[0], length};
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A nonzero digit past the second decimal place of a plain number. The reader rounds
// digits past its 28th place away, so the text is what tells 0.{28 zeros}1 from 0.
bool digits_past_two_places(std::string_view plain) {
    std::size_t point = plain.find('.');
    if (point == std::string_view::npos) return false;
    int place = 0;
    for (char c : plain.substr(point + 1)) {
        if (c == '_') continue;
        if (++place > 2 && c != '0') return true;
    }
    return false;
}

// A scientific form too small for the decimal reads as 0: its digits tell it was not.
bool vanished(std::string_view scientific, const Decimal& value) {
    if (!value.is_zero()) return false;
    const std::string_view mantissa = scientific.substr(0, scientific.find_first_of("eE"));
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

}  // namespace

std::string strip_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        auto [c, length] = front_code_point(text);
        if (!unicode::is_white_space(c)) out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

Result<Decimal> read_amount(std::string_view text) {
    std::string normal = replace_all(replace_all(strip_whitespace(text), ",", "."), "\u2212", "-");
    Result<Decimal> number = Decimal::parse(normal);
    if (number && digits_past_two_places(normal)) return fail(kTooManyPlaces);
    if (!number && normal.find_first_of("eE") != std::string::npos) {
        number = Decimal::parse_scientific(normal);
        if (number && vanished(normal, *number)) return fail(kTooManyPlaces);
    }
    if (!number) return fail("не сумма: " + std::string(text));
    const Decimal rounded = number->round_dp(2);
    if (rounded != *number) return fail(kTooManyPlaces);
    return rounded;
}

}  // namespace korvelin::commands
