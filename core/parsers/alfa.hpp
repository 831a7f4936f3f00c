#pragma once
// Alfa-Bank account statement.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::alfa {

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::alfa
