#pragma once
// DOM.RF's older statement by personal account. Its debit and credit columns are
// told apart by two more extractions limited to their x bands.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regex.hpp"
#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/op_kind.hpp"
#include "pdf/assemble.hpp"

namespace korvelin::parsers::domrf_archive {

inline constexpr pdf::assemble::Band kDebitBand{300, 335};
inline constexpr pdf::assemble::Band kCreditBand{380, 400};

using VisualRow = std::vector<pdf::TextLine>;

// The bank's name and a line "Лицевой счёт " among the first 12 lines.
bool detect(Lines lines);

// The statement from all lines; the debit and credit lines (the two bands) only
// tell which column an operation's amount stands in.
Result<statement::Statement> parse(Lines all, Lines debit, Lines credit);

// Consecutive lines on one page within 3 of the row's first line's y.
std::vector<VisualRow> visual_rows(Lines lines);
// Each row's texts joined with single spaces.
std::vector<std::string> row_texts(const std::vector<VisualRow>& rows);

// Group 0 and every group of the first row text the pattern matches (an unset group
// as empty text); "в выписке нет: {label}".
Result<std::vector<std::string>> find_groups(const std::vector<std::string>& texts, const Regex& pattern,
                                             std::string_view label);
// The first row text starting with the prefix; "в выписке нет: {prefix}".
Result<std::string> find_row(const std::vector<std::string>& texts, std::string_view prefix);

// "05/03/2024" read as 5 March 2024; errors show the text with points.
Result<Day> slash_date(std::string_view text);

// "…: 12,345.67 П" is 12345.67, "А" makes it negative;
// "остаток без суммы и признака А/П".
Result<Decimal> parse_balance(std::string_view row_text);

// The leading amount of two decimals and the rest after a blank; none when the text
// does not begin with one.
std::optional<std::pair<Decimal, std::optional<std::string>>> amount_piece(std::string_view text);

// A line of the column on the page within 3 of y whose text holds an ASCII digit.
bool column_has_digit(Lines column, unsigned page, double y);

// The kind by the description, or none.
std::optional<statement::OpKind> operation_kind(std::string_view description, bool credit);

// "строка таблицы не разобрана (стр. {}, y {})".
Error unparsed_row(const pdf::TextLine& line);

}  // namespace korvelin::parsers::domrf_archive
