#pragma once
// Ozon Bank account certificate.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::ozon {

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::ozon
