#pragma once
// An invented T-Bank account statement: a header, a two-page table with the header
// repeated, a foreign-currency payment, a wrapped description, card cells, the two
// totals and what follows them. Names, accounts and amounts are made up.
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Five operations: +30 000.00 and +500.00 in, -1 140.50 (12.00 $), -300.00 and
// -200.00 out; "Пополнения:" 30 500,00 ₽, "Расходы:" 1 640,50 ₽.
Layout tbank_statement();

// The same header with "Не нашли операций" in place of the table and no totals.
Layout tbank_statement_without_operations();

}  // namespace korvelin::testing
