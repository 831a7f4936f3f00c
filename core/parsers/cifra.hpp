#pragma once
// Cifra bank personal-account statement: a bank-style extract whose payment documents
// are found by position, each row's cells grouped by their vertical distance.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::cifra {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::cifra;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

}  // namespace korvelin::parsers::cifra
