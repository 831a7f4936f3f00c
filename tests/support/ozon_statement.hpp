#pragma once
// An invented Ozon Bank certificate over three pages: "label: value" header lines,
// a table whose heading repeats on every page, document numbers split over two lines,
// a document cell carrying a word of the purpose, purposes wrapping (one breaking a
// payment reference), page numbers at the foot, the footer totals and a repeated
// table after them that is never read. Names, accounts and amounts are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Eight operations: in +10 000.00 (SBP), +499.00 (refund), +2 000.00, +12.34; out
// -2 499.00 and -350.00 (purchases), -3 000.00 (SBP out), -1 250.50. Opening
// 5 000.00 ₽, income 12 511.34 ₽, expense 7 099.50 ₽, closing 10 411.84 ₽.
Layout ozon_statement();

// The font size its PDF is written in: small enough that no two cells of a row run
// into each other.
inline constexpr double kOzonFontSize = 6;

// The fixture's operations as the parser reads them, in table order.
std::vector<ExpectedOperation> ozon_operations();

}  // namespace korvelin::testing
