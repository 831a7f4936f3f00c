#pragma once
// An invented DOM.RF account statement over three pages: the header with its labels
// and two "Баланс на" lines, the operations table with rows closed by
// "Документ получен через…", and the signature block. Names, accounts and amounts
// are made up.
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// The size its PDF is drawn in: columns at x 28, 108, 168 and 340 stay apart.
inline constexpr double kDomrfFontSize = 6;

// Six operations: +45 000,00, -15 300,50 (a loan repayment), +150,75 (interest),
// -2 000,00, +15 000,00 (no time line), -50,00; "Поступления" 60 150,75 RUB,
// "Списания" 17 350,50 RUB, balances 25 000,00 and 67 800,25 RUB.
Layout domrf_statement();

}  // namespace korvelin::testing
