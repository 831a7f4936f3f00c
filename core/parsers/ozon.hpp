#pragma once
// Ozon Bank account certificate, "Справка о движении средств": "label: value" header
// lines and a table read by columns, whose document numbers and purposes may wrap.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::ozon {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::ozon;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The rest of the first line that starts with `label`, trimmed; "в выписке нет: {label}".
Result<std::string> value_after(Lines lines, std::string_view label);

// "РОССИЙСКИЙ РУБЛЬ" -> "RUB"; any other text "валюта справки не поддержана: {text}".
Result<std::string> currency_code(std::string_view name);

}  // namespace korvelin::parsers::ozon
