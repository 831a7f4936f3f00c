#pragma once
// Transfers with the own accounts whose statements the user does not load, summed in
// roubles per account: the overview's period block and the completeness screen show it.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

struct UntrackedAccount {
    std::string label;  // the party that stands for the account
    std::string bank;   // "" when the party has none
    std::uint64_t count = 0;
    std::string in_rub;   // money text
    std::string out_rub;  // money text, positive

    static constexpr std::string_view record_name = "UntrackedAccount";
    static constexpr auto fields() {
        return std::tuple{field("label", &UntrackedAccount::label), field("bank", &UntrackedAccount::bank),
                          field("count", &UntrackedAccount::count), money_field("in_rub", &UntrackedAccount::in_rub),
                          money_field("out_rub", &UntrackedAccount::out_rub)};
    }
};

struct UntrackedSummary {
    std::uint64_t count = 0;
    std::string in_rub = "0.00";
    std::string out_rub = "0.00";
    std::vector<UntrackedAccount> accounts;  // largest in + out first

    static constexpr std::string_view record_name = "UntrackedSummary";
    static constexpr auto fields() {
        return std::tuple{field("count", &UntrackedSummary::count), money_field("in_rub", &UntrackedSummary::in_rub),
                          money_field("out_rub", &UntrackedSummary::out_rub),
                          field("accounts", &UntrackedSummary::accounts)};
    }
};

}  // namespace korvelin::records
