#pragma once
// Which bank an own transfer went to, guessed from the operation's text: the bank
// catalogue's name patterns, tried in their order, the first match winning.
#include <optional>
#include <span>
#include <string_view>

#include "base/regex.hpp"

namespace korvelin::view::completeness {

struct BankTemplate {
    RegexPtr pattern;       // case-insensitive
    std::string_view name;  // display name
    std::string_view bank;  // the accounts' bank id; empty for a bank whose statements are not read
};

// The table, compiled once per process on first use.
std::span<const BankTemplate> bank_template();

struct SourceGuess {
    std::string_view name;
    std::string_view bank;
    friend bool operator==(const SourceGuess&, const SourceGuess&) = default;
};

// The first row of the table that matches the text; none when no row does.
std::optional<SourceGuess> guess_source(std::string_view text);

}  // namespace korvelin::view::completeness
