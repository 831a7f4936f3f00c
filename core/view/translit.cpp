/*
 * Brings Russian and Latin spellings of a word to one lower-case Latin form, so the two can be
 * compared as plain strings. The text is lowered first, which lets the letter table hold small
 * letters only; then each letter is mapped, and the replacement passes run over the joined result.
 */
#include "view/translit.hpp"

#include <array>

#include "base/unicode.hpp"

namespace korvelin::translit {
namespace {

// а … я (U+0430 … U+044F).
constexpr std::array<std::string_view, 32> kLetters = {
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m",  "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya"};

// The lower-case form of one character, appended as UTF-8.
void append_lower(std::string& out, char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        out.push_back(static_cast<char>(c - U'A' + U'a'));
    } else if (c < 0x80 || (c >= 0x430 && c <= 0x45F)) {
        unicode::append_utf8(out, c);
    } else if (c >= 0x410 && c <= 0x42F) {
        // Capitals А … Я stand 0x20 before their small letters: U+042F becomes U+044F.
        unicode::append_utf8(out, c + 0x20);
    } else if (c >= 0x400 && c <= 0x40F) {
        // Ё (U+0401) and its neighbours stand 0x50 before theirs, so it becomes U+0451.
        unicode::append_utf8(out, c + 0x50);
    } else {
        std::string one;
        unicode::append_utf8(one, c);
        out += unicode::to_lower(one);
    }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (text.find(from) == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::size_t at = 0;
    // The search resumes in the unchanged source after each hit, so inserted text is never
    // replaced again.
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    out.append(text, at);
    text = std::move(out);
}

}  // namespace

std::string to_latin(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (char32_t c : unicode::decode(text)) append_lower(lower, c);

    std::string out;
    out.reserve(lower.size() + lower.size() / 2);
    for (char32_t c : unicode::decode(lower)) {
        if (c >= 0x430 && c <= 0x44F) {
            out += kLetters[c - 0x430];
        } else if (c == 0x451) {  // ё
            out += 'e';
        } else if (c == U'\'' || c == 0x2019) {
            continue;
        } else {
            unicode::append_utf8(out, c);
        }
    }
    // These passes also touch what the table wrote: "шч" gives "shch" and ends as "sch", the same
    // as "щ".
    replace_all(out, "shch", "sch");
    replace_all(out, "kh", "h");
    replace_all(out, "x", "ks");
    replace_all(out, "w", "v");
    return out;
}

}  // namespace korvelin::translit
