#pragma once
// Alfa-Bank account statement, "Выписка по счету": header and summary by their labels
// in the first lines, and a table under "Дата проводки" where each operation starts
// with its posting date; card payments carry the card, the purchase amount and its
// day in a phrase of their description.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::alfa {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::alfa;

// The initials the signature block starts with; such lines join no description.
inline constexpr std::string_view kSignerInitials = "Р.М.";

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

// The summary amount beside `label` in the first 60 lines, printed "… RUR";
// "в выписке нет: {label}".
Result<Decimal> labelled_amount(Lines lines, std::string_view label);

// The last n characters of the text (all of it when shorter).
std::string last_chars(std::string_view text, std::size_t n);

// Every "RUR" turned into "RUB".
std::string normalise_currency(std::string_view text);

}  // namespace korvelin::parsers::alfa
