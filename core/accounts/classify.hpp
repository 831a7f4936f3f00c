#pragma once
// What a Russian account number tells by its digits: kind, currency, holder.
#include <optional>
#include <string>
#include <string_view>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"

namespace korvelin::accounts {

struct AccountClass {
    std::string head;                   // first five characters
    std::string kind;                   // e.g. "счёт физлица", "счёт" when no row matches
    std::optional<std::string> currency;  // alphabetic code of characters 6..8
    std::optional<std::string> holder;    // e.g. "<организация>"
};

// A 20-digit number or five digits + "RUR" + seven digits; anything else gives none.
std::optional<AccountClass> classify(std::string_view number);
// "810" -> "RUB", "840" -> "USD" ...; exactly three characters, else none.
std::optional<std::string> currency_by_code(std::string_view code);
// Both accepted shapes inside a text, not glued to a digit or capital Latin letter.
extern const regex::StaticPattern number_pattern;

}  // namespace korvelin::accounts
