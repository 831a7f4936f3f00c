#pragma once
// The value forms of command JSON, appended to an output text. Compact, never failing.
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::records {

// A JSON string: quote, backslash and control characters escaped, everything else
// (Cyrillic, "/") as UTF-8; invalid UTF-8 becomes U+FFFD.
void append_text(std::string& out, std::string_view text);
// Shortest text that reads back as the same number, a whole number with ".0";
// null when not finite.
void append_float(std::string& out, double value);
// Money: a string with exactly two decimals ("-0.07", "0.00").
void append_money(std::string& out, const Decimal& amount);
// "YYYY-MM-DD" as a string.
void append_day(std::string& out, Day day);

}  // namespace korvelin::records
