/*
 * Multiplies two decimals, saturating on overflow, and only then turns the result into text.
 */
#include "invest/money_product.hpp"

#include "base/saturating.hpp"
#include "notation/money.hpp"

namespace korvelin::invest {

std::string money_product_text(const Decimal& a, const Decimal& b) {
    return notation::money_text(saturating::times(a, b));
}

}  // namespace korvelin::invest
