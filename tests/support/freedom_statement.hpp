#pragma once
// An invented Freedom Bank KZ current-account statement over three pages: the
// header with its KZ IBAN, a table of KZT amounts whose purposes run on below their
// rows (across a page too), card data inside a purchase's purpose, and the footer
// lines. Names, accounts and amounts are made up.
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// The size its PDF is drawn in: the columns at x 30, 150, 250 and 320 stay apart.
inline constexpr double kFreedomFontSize = 7;

// Eight operations: -5 625.00 (a card purchase of 12.50 USD), +350 000.00,
// -100 000.00, -45 000.00, +5 625.00, +20 000.00, +100 512.33, -1 200.00;
// "Операции: 8", "Дебет: 151 825.00", "Кредит: 476 137.33".
Layout freedom_statement();

}  // namespace korvelin::testing
