#pragma once
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/result.hpp"

namespace korvelin::notation {

// "YYYY-MM-DD".
std::string day_text(Day d);
// The whole text as "%Y-%m-%d", a year from 1 to 9999; the failure is
// "не дата {text}: {reason}".
Result<Day> parse_day(std::string_view text);

}  // namespace korvelin::notation
