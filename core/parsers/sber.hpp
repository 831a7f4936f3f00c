#pragma once
// Sberbank debit-card account statement.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::sber {

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::sber
