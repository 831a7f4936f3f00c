#pragma once
// An invented DOM.RF archive statement by personal account over three pages: slash
// dates, the reference part of each operation left of x 395, amounts placed so their
// glyph middles fall in the debit (300–335) or credit (380–400) band, descriptions
// right of 395 running on below their rows and across a page. Names, accounts and
// amounts are made up.
#include <vector>

#include "pdf/assemble.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

// The size its PDF is drawn in; the bands are measured with it.
inline constexpr double kArchiveFontSize = 6;

// Seven operations: -1500.00 (Перевод … СБП), +30000.00 (Перевод), +250.00 (Перевод
// … СБП), -8000.00 (погашения КД), +41.10 (Уплата процентов), -700.00 (its
// description continued on the next page), -100.00; totals 10300.00 and 30291.10,
// balances 12,500.00 П and 32,491.10 П.
Layout domrf_archive_statement();

// Moves the amount cell of the operation dated `date` (dd/mm/yyyy) to the other band.
void move_archive_amount(Layout& layout, std::string_view date, double x);

struct ArchiveLines {
    std::vector<pdf::TextLine> all;
    std::vector<pdf::TextLine> debit;
    std::vector<pdf::TextLine> credit;
};

// The three extractions of the layout's PDF, the two bands measured by the builder
// font's glyph widths: per cell, the glyphs whose middle lies within the band.
ArchiveLines archive_lines(const Layout& layout);

}  // namespace korvelin::testing
