#pragma once
// A bank file's table on the reading child's pipe, in the answer form of a PDF's lines
// (shell/pdf_answer.*), so that it is bounded and decoded as they are: one band, its
// first line the kind, the encoding and the delimiter, each further line a row.
#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "pdf/reader.hpp"
#include "shell/pdf_answer.hpp"

namespace korvelin::shell {

pdf::BandLines table_answer(bankfiles::Table table);

// The most a table's answer carries, from the file's own bounds, so that every file within
// them is read: its rows and the head, and the most text a file of a statement's size
// becomes in UTF-8. A single-byte code page's «№», «…» or box-drawing character takes
// three bytes there (UTF-16 takes at most three for two), a cell's separator stands where
// the file had its delimiter or «=», and a spreadsheet's or OFX file's table is bounded
// by its own reader within the same text.
AnswerBounds table_answer_bounds();

// The table of an answer; refused when the answer is not one.
Result<bankfiles::Table> table_of_answer(pdf::BandLines& lines);

}  // namespace korvelin::shell
