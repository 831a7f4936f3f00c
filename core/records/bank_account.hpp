#pragma once
// An account as the bank's own page lists it: the result of `bank_accounts` and the
// `account` argument of `bank_fetch_account`. The reader checks only JSON types; the
// values are checked by the bank connector before use.
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct BankAccount {
    std::string id;        // the bank's account number
    std::string name;      // as the page shows it
    std::string kind;      // "Current" or "Saving"
    std::string currency;  // three capital letters, or empty

    static constexpr std::string_view record_name = "BankAccount";
    static constexpr auto fields() {
        return std::tuple{field("id", &BankAccount::id), field("name", &BankAccount::name),
                          field("kind", &BankAccount::kind), field("currency", &BankAccount::currency)};
    }

    friend bool operator==(const BankAccount&, const BankAccount&) = default;
};

}  // namespace korvelin::records
