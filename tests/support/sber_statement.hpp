#pragma once
// An invented Sberbank debit-card statement over three pages: the header labels with
// their values, the first page's summary, the table header repeated on every page,
// main and processing rows with descriptions that run on (once across a page), card
// phrases, and the categories the kinds are read from. Names and numbers are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Eleven operations of March 2024: income 83 570,00 (+80 000,00, +3 000,00, +150,00,
// +420,00), expense 20 546,00; balances 12 500,00 and 75 524,00.
Layout sber_statement();

// The fixture's operations as the parser reads them, in table order.
std::vector<ExpectedOperation> sber_operations();

}  // namespace korvelin::testing
