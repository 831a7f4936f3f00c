#pragma once
// Sums and products for arithmetic that never fails. Money that fits 64-bit kopecks
// stays far inside the decimal's 96 bits in every step; past that a result holds at
// the largest decimal of its sign instead of failing.
#include "base/decimal.hpp"

namespace korvelin::saturating {

Decimal plus(const Decimal& a, const Decimal& b);
Decimal minus(const Decimal& a, const Decimal& b);
Decimal times(const Decimal& a, const Decimal& b);

}  // namespace korvelin::saturating
