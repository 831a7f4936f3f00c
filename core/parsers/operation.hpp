#pragma once
#include <string>
#include <string_view>

#include "store/import/statement.hpp"

namespace korvelin::parsers {

using store::import::ParsedOperation;
using store::import::Statement;

// A bare operation: every optional field absent; parsers fill what they read.
ParsedOperation new_operation(Day date, Decimal amount, std::string description);
inline ParsedOperation new_operation(Day date, Decimal amount, std::string_view description) {
    return new_operation(date, amount, std::string(description));
}

}  // namespace korvelin::parsers
