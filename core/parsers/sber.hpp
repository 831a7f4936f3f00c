#pragma once
// Sberbank debit-card account statement, "Выписка по счёту дебетовой карты": a header
// of labels with values to their right, a summary of two balances and two totals on
// the first page, and a table where each operation takes a main row (date, time,
// category, amount) and a processing row (date, code, first description line).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/op_kind.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::sber {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::sber;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The kind code by the category title; `income` when the amount is above zero.
std::optional<statement::OpKind> operation_kind(std::string_view category, std::string_view description, bool income);

// "Российский рубль" -> "RUB" ...; "валюта выписки не поддержана: {name}" otherwise.
Result<std::string> currency_code(std::string_view name);

// The text printed right of the first line that is exactly `label`, on its row.
std::optional<std::string> value_right_of(Lines lines, std::string_view label);

// The summary amount on `line`'s row, right of the table; "в выписке нет: {its text}".
Result<Decimal> amount_right_of(Lines lines, const pdf::TextLine& line);

// The summary amount beside `label` on the first page; "в выписке нет: {label}".
Result<Decimal> first_page_total(Lines lines, std::string_view label);

// The first page's "Остаток на …" lines, in line order.
std::vector<pdf::TextLine> balance_lines(Lines lines);

}  // namespace korvelin::parsers::sber
