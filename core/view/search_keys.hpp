#pragma once
// The search box of the operations feed: one query turned into keys once per request,
// then tested against each operation's text and amounts. Forgiving about case and "ё",
// Latin spellings of Russian words, the wrong keyboard layout and the sign of a sum.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.hpp"

namespace korvelin::search {

enum class AmountKind {
    none,     // the query is not a number
    whole,    // "1500": any kopecks
    kopecks,  // "1500,5": exactly
};

struct SearchKeys {
    std::string folded;               // trimmed, lower case, "ё" as "е"; never empty
    std::vector<std::string> latin;   // the transliteration, then that of the layout swap when it differs
    Decimal amount;                   // not negative; meaningful only with an amount kind
    AmountKind amount_kind = AmountKind::none;
};

// Lower case by the full Unicode rules, every "ё" as "е"; not trimmed.
std::string fold(std::string_view text);
// Each character on a letter or punctuation key of ЙЦУКЕН or QWERTY turned into the one
// on the same key of the other layout; everything else, capitals included, stays.
std::string swap_layout(std::string_view text);

// None when the query folds to nothing: then no text filter applies.
std::optional<SearchKeys> keys(std::string_view query);
bool text_matches(const SearchKeys& keys, std::string_view text);
// The same test of a text already folded (`fold`), given with its transliteration
// (translit::to_latin of the folded text).
bool folded_matches(const SearchKeys& keys, std::string_view folded, std::string_view latin);
bool amount_matches(const SearchKeys& keys, const Decimal& amount);

}  // namespace korvelin::search
