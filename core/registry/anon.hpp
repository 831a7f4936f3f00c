#pragma once
// The cleaned text of a description for the anonymised display: card numbers,
// account numbers, IBANs, phones, SBP identifiers, full names and long digit runs
// become neutral placeholders. The rules and patterns are built once per process on
// first use and then only read, by any thread.
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"

namespace korvelin::registry {

struct AnonRule {
    const Regex* pattern = nullptr;
    std::string placeholder;  // inserted literally, unless `replacement` is set
    std::string (*replacement)(std::string_view match) = nullptr;
};

// The twelve rules in application order; each works on the previous one's result.
const std::vector<AnonRule>& anon_rules();
// A masked card number; group 1 is its last four digits.
extern const regex::StaticPattern card_mask_pattern;
// The placeholder of one account number: "<{kind}>", "<{kind} {currency}>" for a
// currency other than roubles, "<счёт>" for a text that is not an account number.
std::string account_placeholder(std::string_view number);

// Every match of the rule in `text` replaced by its placeholder.
std::string apply_rule(const AnonRule& rule, std::string_view text);
// All rules in order.
std::string apply_anon_rules(std::string_view text);

}  // namespace korvelin::registry
