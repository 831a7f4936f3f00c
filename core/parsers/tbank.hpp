#pragma once
// T-Bank's account statement, "Справка о движении средств": a header of
// "label: value" lines, a table read by column bands, and the two totals under it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::tbank {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::tbank;

using HeaderMap = std::map<std::string, std::string, std::less<>>;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The "Сумма доступного остатка на {date}: {amount}" line, when the lines have one.
Result<std::optional<std::pair<Day, Decimal>>> parse_closing(Lines lines);

// "$" -> "USD", "₽" -> "RUB" ...; any other text comes back unchanged.
std::string currency_code(std::string_view printed);

// The value under `label`, or "в выписке нет: {label}".
Result<std::string> header_field(const HeaderMap& header, std::string_view label);

}  // namespace korvelin::parsers::tbank
