#pragma once
// A bank file's table on the reading child's pipe, in the answer form of a PDF's lines
// (shell/pdf_answer.*), so that it is bounded and decoded as they are: one band, its
// first line the kind, the encoding and the delimiter, each further line a row.
#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "pdf/reader.hpp"

namespace korvelin::shell {

pdf::BandLines table_answer(bankfiles::Table table);

// The table of an answer; refused when the answer is not one.
Result<bankfiles::Table> table_of_answer(pdf::BandLines& lines);

}  // namespace korvelin::shell
