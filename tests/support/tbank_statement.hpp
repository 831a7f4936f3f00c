#pragma once
// An invented T-Bank account statement: a header, a two-page table with the header
// repeated, a foreign-currency payment, a wrapped description, card cells, the two
// totals and what follows them. Names, accounts and amounts are made up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// Five operations: +30 000.00 and +500.00 in, -1 140.50 (12.00 $), -300.00 and
// -200.00 out; "Пополнения:" 30 500,00 ₽, "Расходы:" 1 640,50 ₽.
Layout tbank_statement();

// A long statement for benchmarks: `pages` pages of twenty operations each, the table
// header repeated on every page, a time line under each row, card cells and the totals.
Layout long_tbank_statement(int pages);

// The most pages of it the text layer's glyph bound reads: a page more passes the bound.
inline constexpr int kTBankPagesAtGlyphBound = 7'083;

// The same statement drawn with the densest rows the layout has: a one-word description
// and no card cell, so each row shows the fewest glyphs and costs the least work for
// its lines. The densest statement of all the layouts in lines.
Layout dense_tbank_statement(int pages);

// The most pages of it the text layer reads: a page more passes the bound of its work,
// before its glyph bound.
inline constexpr int kTBankDensePagesAtWorkBound = 9'371;

// The same header with "Не нашли операций" in place of the table and no totals.
Layout tbank_statement_without_operations();

struct TBankRow {
    Day day;  // operation day, and booking day unless `booked` is given
    std::int64_t kopecks;  // money in positive
    std::string description;
    std::optional<Day> booked = std::nullopt;
};

// One row on each day from..to (both included), all alike.
std::vector<TBankRow> one_row_a_day(Day from, Day to, const std::string& description, std::int64_t kopecks);

// The header's «Номер договора» line: with this value (empty allowed), or none at all.
inline const std::optional<std::string> kTBankAgreement = "5012345678";

// A one-page statement of `account` for [from, to] made on `created`, with these rows
// (at most 18) and the two totals that agree with them.
Layout tbank_statement_of(Day from, Day to, Day created, const std::vector<TBankRow>& rows,
                          const std::string& account = "40817810000000012345",
                          const std::optional<std::string>& agreement = kTBankAgreement);

}  // namespace korvelin::testing
