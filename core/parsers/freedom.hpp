#pragma once
// Freedom Bank KZ current-account statement.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::freedom {

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::freedom
