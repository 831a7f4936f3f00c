#pragma once
// The text forms of the broker tables, fixed once: decimals in the plain form at their
// own scale, days "%Y-%m-%d", moments in UTC with "+00:00". They are part of the
// database format: "ORDER BY time" and "MAX(time)" rely on the moment form.
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::store::invest_text {

// No rounding, no exponent, trailing zeros of the scale kept: "1234.50", "-99800".
std::string decimal(const Decimal& value);
std::optional<std::string> decimal(const std::optional<Decimal>& value);
std::optional<std::string> day(const std::optional<Day>& value);

// The plain form; the scientific one only when that fails and the text holds an "e".
Result<Decimal> read_decimal(std::string_view text);
// A text that is no number reads as `fallback`.
Decimal read_decimal_or(std::string_view text, Decimal fallback);
// NULL stays none; a text that is no number is none too.
std::optional<Decimal> read_optional_decimal(const std::optional<std::string>& text);
// NULL stays none; a text that is no day is none too.
std::optional<Day> read_optional_day(const std::optional<std::string>& text);

}  // namespace korvelin::store::invest_text
