#pragma once
#include <string>

#include "base/decimal.hpp"

namespace korvelin::invest {

// Money text of a × b, the exact product rounded once: 3 × 1.005 gives "3.02".
std::string money_product_text(const Decimal& a, const Decimal& b);

}  // namespace korvelin::invest
