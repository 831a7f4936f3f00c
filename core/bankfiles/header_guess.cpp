/*
 * Lower-cases the cells of a table's first rows and searches them for day and amount words as
 * substrings, stopping at the first row that holds both.
 */
#include "bankfiles/header_guess.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.hpp"

namespace korvelin::bankfiles {
namespace {

constexpr std::array<std::string_view, 3> kDayWords = {"дата", "date", "день"};
// Some words are stems, so «списани» finds both «списание» and «списания»; entries must be lower
// case, as the cells are folded before the search.
constexpr std::array<std::string_view, 12> kAmountWords = {"сумма", "amount", "приход", "расход",  "списани", "поступлени",
                                                           "зачислени", "дебет", "кредит", "debit", "credit", "оборот"};

template <std::size_t N>
bool names_any(std::string_view cell, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return cell.find(w) != std::string_view::npos; });
}

}  // namespace

bool has_statement_header(const Table& table) {
    std::vector<std::string_view> cells;
    const std::size_t rows = std::min(table.rows.size(), kHeaderSearchRows);
    for (std::size_t r = 0; r < rows; ++r) {
        cells_of(table.rows[r], cells);
        // Both flags start afresh on each row: a day in one row and an amount in the next do not
        // add up to a header.
        bool day = false;
        bool amount = false;
        for (const std::string_view cell : cells) {
            // A header's cell is a few words; a long text is a row's description.
            if (cell.size() > 200) continue;
            const std::string folded = unicode::to_lower(cell);
            // One cell can set both flags: «Дата зачисления» holds «дата» and «зачислени».
            day = day || names_any(folded, kDayWords);
            amount = amount || names_any(folded, kAmountWords);
        }
        if (day && amount) return true;
    }
    return false;
}

}  // namespace korvelin::bankfiles
