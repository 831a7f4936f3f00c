#include "cbr/rates.hpp"

namespace korvelin::cbr {

std::optional<RateOnDay> rate_on(const CbrRates& rates, std::string_view currency, Day day) {
    if (currency == "RUB") return RateOnDay{Decimal::from_int(1), std::nullopt};
    auto days = rates.find(currency);
    if (days == rates.end()) return std::nullopt;
    auto after = days->second.upper_bound(day);
    if (after == days->second.begin()) return std::nullopt;
    --after;
    return RateOnDay{after->second, after->first};
}

std::optional<Decimal> rub_value(const CbrRates& rates, std::string_view currency, const Decimal& amount, Day day) {
    auto rate = rate_on(rates, currency, day);
    if (!rate) return std::nullopt;
    // The product only fails past 96 bits, far beyond any amount that fits kopecks;
    // such a value is reported as unpriced rather than wrong.
    auto value = amount.mul(rate->rate);
    if (!value) return std::nullopt;
    return value->round_dp(2);
}

}  // namespace korvelin::cbr
