#pragma once
// Money as it reaches the interface: decimal text with exactly two places.
#include <map>
#include <optional>
#include <string>

#include "base/decimal.hpp"

namespace korvelin::notation {

// Half-to-even to two places, plain form, no grouping; a rounded zero has no sign.
std::string money_text(const Decimal& amount);
// The amount times the rate of `currency` (exact product, then money_text), or none
// when the map has no such currency (exact, case-sensitive key).
std::optional<std::string> rub_text(const std::map<std::string, Decimal>& rates, const std::string& currency,
                                    const Decimal& amount);

}  // namespace korvelin::notation
