#pragma once
// Yandex Bank contract statement: a header read by patterns, four summary amounts
// under their labels, and the table between "Входящий остаток" and "Исходящий
// остаток" where each operation's row starts with its processing date.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::yandex {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::yandex;

// The initials the signature block starts with; such lines join no description.
inline constexpr std::string_view kSignerInitials = "Л.К.";

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The first text right of 400 among the three lines after the first line starting
// with `label`; "в выписке нет: {label}".
Result<std::string> value_below(Lines lines, std::string_view label);

// The row's operation-date cell, when it holds a date.
std::optional<std::string> operation_date_cell(Lines row);

// The row's texts in the description column.
std::vector<std::string> description_cells(Lines row);

// The row's texts right of the description, left to right, joined by blanks.
std::string right_text(Lines row);

// "*1234" -> "1234".
std::string card_digits(std::string_view masked);

}  // namespace korvelin::parsers::yandex
