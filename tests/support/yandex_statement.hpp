#pragma once
// An invented Yandex Bank contract statement over three pages: the header (the
// detector's "договору" line and the parser's "Договору" period line), the table
// between the opening and closing balances with its header repeated on every page,
// masked cards, foreign-currency payments, time lines, wrapped descriptions, page
// furniture, the signature block and the totals. Names and numbers are made up.
#include <vector>

#include "support/parsed_statement_checks.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Eleven operations of March 2024: income 20 475,40 (+20 000,00, +350,00, +125,40),
// expense 13 815,06; balances 5 000,00 and 11 660,34.
Layout yandex_statement();

// A long statement for benchmarks: `pages` pages of twenty operations each, the table
// header repeated on every page, wrapped descriptions and time lines as in the fixture.
Layout long_yandex_statement(int pages);

// The most pages of it the text layer reads: a page more passes the bound of its work,
// well before its glyph bound.
inline constexpr int kYandexPagesAtWorkBound = 5'933;

// The fixture's operations as the parser reads them, in table order.
std::vector<ExpectedOperation> yandex_operations();

}  // namespace korvelin::testing
