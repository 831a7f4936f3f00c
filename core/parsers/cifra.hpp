#pragma once
// Cifra bank personal-account statement: a bank-style extract whose payment documents
// are found by position, each row's cells grouped by their vertical distance.
#include <string_view>

#include "base/result.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers::cifra {

bool detect(Lines lines);
Result<Statement> parse(Lines lines);

}  // namespace korvelin::parsers::cifra
