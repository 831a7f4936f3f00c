#pragma once
// An invented Alfa-Bank account statement over three pages: the header and summary
// labels with their values, the column header repeated on every page, operations
// with codes and descriptions over several lines, card phrases in roubles and
// dollars, an interest payment, page numbers and the signature block. Names and
// numbers are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// The card phrase of the payment in dollars.
inline constexpr const char* kAlfaDollarPhrase =
    "Операция по карте: 220015******1234, на сумму: 12.50 USD, дата совершения операции: 01.03.24";

// Nine operations of March 2024: income 62 812,45 (+60 000,00, +2 500,00, +312,45),
// expense 25 379,15; balances 8 000,00 and 45 433,30.
Layout alfa_statement();

// The fixture's operations as the parser reads them, in table order.
std::vector<ExpectedOperation> alfa_operations();

}  // namespace korvelin::testing
