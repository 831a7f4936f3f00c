/*
 * Formats amounts one by one, zeros included, so text i belongs to amount i; an empty span gives
 * none.
 */
#include "view/amount_texts.hpp"

#include "notation/money.hpp"

namespace korvelin::view::analytics {

std::vector<std::string> amount_texts(std::span<const Decimal> amounts) {
    std::vector<std::string> texts;
    texts.reserve(amounts.size());
    for (const Decimal& amount : amounts) texts.push_back(notation::money_text(amount));
    return texts;
}

}  // namespace korvelin::view::analytics
