#include "notation/money.hpp"

namespace korvelin::notation {

std::string money_text(const Decimal& amount) {
    // round_dp never leaves a negative zero, so -0.004 prints as 0.00.
    Decimal rounded = amount.round_dp(2);
    std::string text = rounded.to_string();
    if (rounded.scale() == 0) text += ".00";
    else if (rounded.scale() == 1) text += "0";
    return text;
}

std::optional<std::string> rub_text(const std::map<std::string, Decimal>& rates, const std::string& currency,
                                    const Decimal& amount) {
    auto rate = rates.find(currency);
    if (rate == rates.end()) return std::nullopt;
    auto rub = amount.mul(rate->second);
    // A product past 2^96 cannot come from a storable amount; show nothing rather than a wrong figure.
    if (!rub) return std::nullopt;
    return money_text(*rub);
}

}  // namespace korvelin::notation
