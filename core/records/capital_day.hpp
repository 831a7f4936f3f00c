#pragma once
// One day of the capital series.
#include <string>
#include <tuple>
#include <vector>

#include "records/currency_total.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

struct CapitalDay {
    std::string day;
    std::string rub;
    std::vector<std::string> missing;  // names of the accounts without a value that day
    bool unknown = false;              // inside a disagreement of hand-entered balances
    std::vector<CurrencyTotal> by_currency;

    static constexpr std::string_view record_name = "CapitalDay";
    static constexpr auto fields() {
        return std::tuple{day_field("day", &CapitalDay::day), money_field("rub", &CapitalDay::rub),
                          field("missing", &CapitalDay::missing), field("unknown", &CapitalDay::unknown),
                          field("by_currency", &CapitalDay::by_currency)};
    }
};

}  // namespace korvelin::records
