#pragma once
// Amounts as the interface reads them, for the per-month columns of analytics.
#include <span>
#include <string>
#include <vector>

#include "base/decimal.hpp"

namespace korvelin::view::analytics {

// One money text per amount, in the same order.
std::vector<std::string> amount_texts(std::span<const Decimal> amounts);

}  // namespace korvelin::view::analytics
