#pragma once
// Income the year leaves out because the central bank's rate of its day is not stored:
// named in the notes so that a missing figure is never silent.
#include <span>
#include <string>
#include <vector>

#include "ledger/book.hpp"

namespace korvelin::tax::year {

// One note a kind of income and currency, salary first, then interest, currencies in
// alphabetical order: "Без курса ЦБ не вошли: {вид} в {валюте} — {N} опер. с {day} по {day}".
// `salary_ops` and `interest_ops` are classified operations, as the year counts them.
std::vector<std::string> unrated_notes(const ledger::Book& book, std::span<const ledger::LedgerOp> salary_ops,
                                       std::span<const ledger::LedgerOp> interest_ops);

}  // namespace korvelin::tax::year
