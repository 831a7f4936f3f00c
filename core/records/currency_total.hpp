#pragma once
// One currency of a capital: its sum and the same in roubles.
#include <optional>
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct CurrencyTotal {
    std::string currency;
    std::string amount;
    std::optional<std::string> rub;  // null without a rate

    static constexpr std::string_view record_name = "CurrencyTotal";
    static constexpr auto fields() {
        return std::tuple{field("currency", &CurrencyTotal::currency), money_field("amount", &CurrencyTotal::amount),
                          money_field("rub", &CurrencyTotal::rub)};
    }
};

}  // namespace korvelin::records
