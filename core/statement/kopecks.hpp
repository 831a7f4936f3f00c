#pragma once
#include <cstdint>

#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::statement {

inline constexpr const char* kAmountTooLarge = "сумма слишком большая";

// The amount in hundredths: rounded half to even to two places; a count that does
// not fit a signed 64-bit integer is refused with "сумма слишком большая".
Result<std::int64_t> to_kopecks(const Decimal& amount);

}  // namespace korvelin::statement
