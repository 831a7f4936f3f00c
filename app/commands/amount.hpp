#pragma once
// Amounts typed by the user: "−1 234,50" with a typographic minus, no-break spaces and
// a decimal comma is as good as "-1234.50".
#include <string_view>

#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::commands {

// The amount of a hand-entered balance: blanks removed, "," read as the point, U+2212 as
// the minus, then a plain or scientific number with at most two decimal places (trailing
// zeros do not count). Fails with "не сумма: {text as received}" or "больше двух знаков
// после запятой".
Result<Decimal> read_amount(std::string_view text);

}  // namespace korvelin::commands
