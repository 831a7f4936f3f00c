#pragma once
// DOM.RF account statement (the current layout): header values beside their labels,
// the two balances right of the "Баланс на" lines, and a table read by positions.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::domrf {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::domrf;

// The bank's name as its statements print it, with plain ASCII quotes.
inline constexpr std::string_view kBankName = "АО \"Банк ДОМ.РФ\"";

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The value beside the label; "в выписке нет: {label}".
Result<std::string> require_value(Lines lines, std::string_view label);

// The lines right of each "Баланс на" line on its row, all within the first 40 lines.
std::vector<pdf::TextLine> balance_values(Lines lines);

}  // namespace korvelin::parsers::domrf
