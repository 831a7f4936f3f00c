#pragma once
#include <string>

#include "statement/statement.hpp"

namespace korvelin::statement {

// A bare operation: every optional field absent; parsers fill what they read.
ParsedOperation new_operation(Day date, Decimal amount, std::string description);

}  // namespace korvelin::statement
