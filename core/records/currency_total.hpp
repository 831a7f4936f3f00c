#pragma once
// Balances summed in one currency, with their rouble value: the overview's capital and
// each day of the capital series.
#include <optional>
#include <string>
#include <tuple>

#include "base/decimal.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

struct CurrencyTotal {
    std::string currency;
    Decimal amount;             // in that currency
    std::optional<Decimal> rub;  // none when the currency has no rate

    static constexpr std::string_view record_name = "CurrencyTotal";
    static constexpr auto fields() {
        return std::tuple{field("currency", &CurrencyTotal::currency), field("amount", &CurrencyTotal::amount),
                          field("rub", &CurrencyTotal::rub)};
    }
};

}  // namespace korvelin::records
