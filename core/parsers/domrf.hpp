#pragma once
// DOM.RF account statement (the current layout).
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::domrf {

// The bank's name as its statements print it, with plain ASCII quotes.
inline constexpr std::string_view kBankName = "АО \"Банк ДОМ.РФ\"";

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::domrf
