#pragma once
// DOM.RF's older statement by personal account. Its debit and credit columns are
// told apart by two more extractions limited to their x bands.
#include "base/result.hpp"
#include "pdf/assemble.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::domrf_archive {

inline constexpr pdf::assemble::Band kDebitBand{300, 335};
inline constexpr pdf::assemble::Band kCreditBand{380, 400};

// The bank's name and a line "Лицевой счёт " among the first 12 lines.
bool detect(Lines lines);
Result<Statement> parse(Lines all, Lines debit, Lines credit);

}  // namespace korvelin::parsers::domrf_archive
