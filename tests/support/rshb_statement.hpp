#pragma once
// An invented RSHB card-account statement over three pages: header values printed
// under their labels, the table heading in two lines repeated on every page, rouble
// and foreign card rows (Thailand, Turkey and a country the statement has no currency
// for), descriptions running on below their rows and two rows with a commission.
// Names, accounts and amounts are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Nine rows: in 45,000.00, 345.60 (120.00 TRY refund), 1,000.00; out 1,250.40,
// 1,530.00 (600.00 THB), 5,000.00 (commission 50.00), 1,380.00 (15.00 USD),
// 2,000.00 (commission 30.00), 800.00. Opening 10 000,00 ₽, closing 44 305,20 ₽.
Layout rshb_statement();

// The font size its PDF is written in: small enough that no two cells of a row run
// into each other.
inline constexpr double kRshbFontSize = 7;

// The fixture's operations as the parser reads them: the rows, then the fees.
std::vector<ExpectedOperation> rshb_operations();

}  // namespace korvelin::testing
