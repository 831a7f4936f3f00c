#pragma once
#include <string>

#include "store/import/statement.hpp"

namespace korvelin::parsers {

using store::import::ParsedOperation;
using store::import::Statement;

// A bare operation: every optional field absent; parsers fill what they read.
ParsedOperation new_operation(Day date, Decimal amount, std::string description);

}  // namespace korvelin::parsers
