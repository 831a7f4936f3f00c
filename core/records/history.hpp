#pragma once
// One day of the answer of `history`: an account's end-of-day balance.
#include <optional>
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct BalanceDay {
    std::string day;
    std::optional<std::string> balance;  // money text, with linked securities; none when unknown
    bool unknown = false;            // between two disagreeing hand-entered balances, no statement between

    static constexpr std::string_view record_name = "BalanceDay";
    static constexpr auto fields() {
        return std::tuple{day_field("day", &BalanceDay::day), money_field("balance", &BalanceDay::balance),
                          field("unknown", &BalanceDay::unknown)};
    }
};

}  // namespace korvelin::records
