#pragma once
// Freedom Bank KZ current-account statement: a header of labels with their values
// beside them, a table read by column bands, and the count and debit and credit
// totals under it.
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"
#include "statement/op_kind.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers::freedom {

// Written into every statement it reads; the accounts keep it as their bank.
inline constexpr std::string_view kBankId = statement::bank_id::freedom;

// A line's exact text to its position among the first 40 lines; a later line wins.
using HeadIndex = std::map<std::string, std::size_t, std::less<>>;

bool detect(Lines lines);
Result<statement::Statement> parse(Lines lines);

HeadIndex head_index(Lines lines);

// The first of the two lines after the label line that stands on its row;
// "в выписке нет: {label}".
Result<std::string> field_value(const HeadIndex& head, Lines lines, std::string_view label);

// The kind by how the purpose of payment begins.
statement::OpKind operation_kind(std::string_view description);

}  // namespace korvelin::parsers::freedom
