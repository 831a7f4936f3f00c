/*
 * Turns a search query into comparable keys and tests texts and amounts against them. Queries and
 * texts go through the same folding and transliteration, so that they meet in one form; the query
 * also gets a second Latin key from its keyboard-swapped form and, if it reads as a number, an
 * amount. Build the keys once with `keys`, then call the match functions for each operation. They
 * keep no state between calls.
 */
#include "view/search_keys.hpp"

#include <array>
#include <tuple>
#include <utility>

#include "base/unicode.hpp"
#include "view/translit.hpp"

namespace korvelin::search {
namespace {

// The keys of ЙЦУКЕН and QWERTY that carry letters or punctuation, pair by pair.
constexpr std::array<std::pair<char32_t, char32_t>, 33> kLayout = {{
    {U'й', U'q'}, {U'ц', U'w'}, {U'у', U'e'}, {U'к', U'r'}, {U'е', U't'}, {U'н', U'y'}, {U'г', U'u'},
    {U'ш', U'i'}, {U'щ', U'o'}, {U'з', U'p'}, {U'х', U'['}, {U'ъ', U']'}, {U'ф', U'a'}, {U'ы', U's'},
    {U'в', U'd'}, {U'а', U'f'}, {U'п', U'g'}, {U'р', U'h'}, {U'о', U'j'}, {U'л', U'k'}, {U'д', U'l'},
    {U'ж', U';'}, {U'э', U'\''}, {U'я', U'z'}, {U'ч', U'x'}, {U'с', U'c'}, {U'м', U'v'}, {U'и', U'b'},
    {U'т', U'n'}, {U'ь', U'm'}, {U'б', U','}, {U'ю', U'.'}, {U'ё', U'`'},
}};

constexpr std::string_view kYo = "ё";
constexpr std::string_view kYe = "е";

void yo_to_ye(std::string& text) {
    // Both letters take two bytes in UTF-8, so the text keeps its length and the search resumes
    // right after the replacement.
    for (std::size_t at = text.find(kYo); at != std::string::npos; at = text.find(kYo, at + kYe.size())) {
        text.replace(at, kYo.size(), kYe);
    }
}

// Lower case of a text made only of ASCII and Cyrillic (U+0400 … U+045F), where the
// full rules are one character for one; false for anything else.
bool fold_simple(std::string_view text, std::string& out) {
    // On false `out` may hold a partly folded text, which the caller has to overwrite.
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(b0 >= 'A' && b0 <= 'Z' ? static_cast<char>(b0 - 'A' + 'a') : static_cast<char>(b0));
            continue;
        }
        // These two lead bytes cover U+0400 to U+047F; a pair cut off at the end of the text is
        // refused as well.
        if ((b0 != 0xD0 && b0 != 0xD1) || i + 1 >= text.size()) return false;
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        if ((b1 & 0xC0) != 0x80) return false;
        // Five bits of the first byte and six of the second: D0 9F gives U+041F, "П", which
        // becomes U+043F, "п", below.
        char32_t c = static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        if (c >= 0x460) return false;
        if (c >= 0x410 && c <= 0x42F) {
            c += 0x20;
        } else if (c <= 0x40F) {
            // U+0400 to U+040F have their small letters 0x50 further on: "Ё", U+0401, becomes
            // U+0451.
            c += 0x50;
        }
        // Has to follow the change of case, so that a capital "Ё" also ends as "е".
        if (c == 0x451) c = 0x435;  // ё
        unicode::append_utf8(out, c);
        // Steps over the second byte of the pair; the loop itself steps over the first.
        ++i;
    }
    return true;
}

// An empty text is not a number, which is what rejects ",5" and "1500," in `amount_key`.
bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "1 500 ₽", "-1500", "1500,5" -> the number and its kind; none for anything else.
std::pair<Decimal, AmountKind> amount_key(std::string_view folded) {
    // White space and the rouble sign are dropped wherever they stand, so "1 500 ₽" leaves "1500".
    std::u32string chars;
    for (char32_t c : unicode::decode(folded)) {
        if (!unicode::is_white_space(c) && c != U'₽') chars.push_back(c);
    }
    std::size_t start = 0;
    // Skips a run of leading signs, including the typographic minus and the dash; the amount is
    // compared without its sign.
    while (start < chars.size() &&
           (chars[start] == U'+' || chars[start] == U'-' || chars[start] == U'−' || chars[start] == U'–')) {
        ++start;
    }
    std::string text;
    for (std::size_t i = start; i < chars.size(); ++i) {
        const char32_t c = chars[i] == U',' ? U'.' : chars[i];
        // Needed before the narrowing to char. ASCII letters get through here and fail the digit
        // tests below.
        if (c >= 0x80) return {Decimal(), AmountKind::none};
        text.push_back(static_cast<char>(c));
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = std::string_view(text).substr(0, point);
    if (!is_digits(whole)) return {Decimal(), AmountKind::none};
    if (point != std::string::npos) {
        const std::string_view cents = std::string_view(text).substr(point + 1);
        // One or two digits must follow the point: "1500,5" passes, "1500,555" and "1.5.0" do not.
        if (cents.size() > 2 || !is_digits(cents)) return {Decimal(), AmountKind::none};
    }
    auto value = Decimal::parse(text);
    if (!value) return {Decimal(), AmountKind::none};
    return {*value, point == std::string::npos ? AmountKind::whole : AmountKind::kopecks};
}

// Divides the mantissa by ten to the scale: 1500.75 is 150075 at scale 2, which gives 1500. The
// sign is dropped.
Decimal whole_part(const Decimal& value) {
    unsigned __int128 divisor = 1;
    for (std::uint32_t i = 0; i < value.scale(); ++i) divisor *= 10;
    auto whole = Decimal::from_parts(false, value.mantissa() / divisor, 0);
    return whole ? *whole : Decimal();
}

}  // namespace

// Tries the quick path first; a text with any other character is folded again from the start by
// the full rules.
std::string fold(std::string_view text) {
    std::string out;
    if (fold_simple(text, out)) return out;
    out = unicode::to_lower(text);
    yo_to_ye(out);
    return out;
}

// Looks each character up on both sides of the table, so it works in either direction: "ghbdtn"
// becomes "привет". The table has small letters only, which is why `keys` passes it folded text.
std::string swap_layout(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char32_t c : unicode::decode(text)) {
        char32_t swapped = c;
        for (const auto& [ru, en] : kLayout) {
            if (c == ru) {
                swapped = en;
                break;
            }
            if (c == en) {
                swapped = ru;
                break;
            }
        }
        unicode::append_utf8(out, swapped);
    }
    return out;
}

std::optional<SearchKeys> keys(std::string_view query) {
    SearchKeys k;
    k.folded = fold(unicode::trim(query));
    if (k.folded.empty()) return std::nullopt;
    k.latin.push_back(translit::to_latin(k.folded));
    std::string swapped = translit::to_latin(swap_layout(k.folded));
    // A query of digits swaps to itself, and a second equal key would only repeat the search.
    if (swapped != k.latin.front()) k.latin.push_back(std::move(swapped));
    std::tie(k.amount, k.amount_kind) = amount_key(k.folded);
    return k;
}

// Transliterates the text only when the direct search finds nothing.
bool text_matches(const SearchKeys& keys, std::string_view text) {
    const std::string folded = fold(text);
    if (folded.find(keys.folded) != std::string::npos) return true;
    const std::string latin = translit::to_latin(folded);
    for (const auto& key : keys.latin) {
        if (latin.find(key) != std::string::npos) return true;
    }
    return false;
}

// Both texts must be prepared as the keys were, or a match can be missed.
bool folded_matches(const SearchKeys& keys, std::string_view folded, std::string_view latin) {
    if (folded.find(keys.folded) != std::string_view::npos) return true;
    for (const auto& key : keys.latin) {
        if (latin.find(key) != std::string_view::npos) return true;
    }
    return false;
}

// The sign of the amount is ignored: "1500" finds -1500.75, while "1500,5" finds -1500.5 but not
// -1500.75.
bool amount_matches(const SearchKeys& keys, const Decimal& amount) {
    switch (keys.amount_kind) {
        case AmountKind::none:
            return false;
        case AmountKind::kopecks:
            return amount.abs() == keys.amount;
        case AmountKind::whole:
            return whole_part(amount.abs()) == keys.amount;
    }
    return false;
}

}  // namespace korvelin::search
