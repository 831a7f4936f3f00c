#pragma once
// RSHB card-account statement: header values printed under their labels, and a table
// whose rows start with a date at the left margin; foreign card payments carry their
// own amount and a country, and a row's commission becomes a fee operation of its own.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::rshb {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::rshb;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The text printed under the first line that is exactly `label` (same page, x within
// 3, 8 to 20 units lower, both bounds strict); "в выписке нет: {label}".
Result<std::string> value_below(Lines lines, std::string_view label);

// "THA" -> "THB" for the six countries the statements show; none for any other text.
std::optional<std::string> country_currency(std::string_view country);

}  // namespace korvelin::parsers::rshb
