#pragma once
// An invented Cifra bank personal-account statement over three pages: documents whose
// cells are grouped by vertical distance (a number begun above its row, requisites in
// several cells, purposes wrapping far below their row and onto the next page), the
// balances marked Кт, the ИТОГО row and the creation date at the foot. Names,
// accounts and amounts are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Nine documents: credits 50,000.00, 2,500.00, 1,000.00, 300.00; debits 12,345.67,
// 99.00, 3,200.00, 450.50, 1,000.00. Opening 15,000.00 Кт, ИТОГО 17,095.17 (debit)
// and 53,800.00 (credit), closing 51,704.83 Кт, created 01.04.2024.
Layout cifra_statement();

// The font size its PDF is written in: small enough that no two cells of a row run
// into each other.
inline constexpr double kCifraFontSize = 6;

// The fixture's operations as the parser reads them, in table order.
std::vector<ExpectedOperation> cifra_operations();

}  // namespace korvelin::testing
