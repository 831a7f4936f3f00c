#pragma once
// `BudgetEdit`: one change to the budget settings, the argument `edit` of `budget_edit`.
// Amounts travel as the text the user typed; the budget store checks every value when
// it applies the edit. JSON: {"kind":"<tag>", fields in declared order...}, or the
// array form ["<tag>", fields...]. Read only: the command answers null.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/fields.hpp"

namespace korvelin::records {

// The variants, in the order an unknown tag lists them.
namespace budget_edit {

// The parameters of one account from the edit day on.
struct Account {
    static constexpr std::string_view record_name = "Account";
    static constexpr std::string_view tag = "account";
    std::string account;                // folder "<банк>/<счёт>"
    std::string role;                   // "income", "savings", "expense" or "none"
    std::optional<std::string> mode;    // an expense account's "limit", "fixed" or "on_demand"
    std::optional<std::string> amount;  // the buffer, limit or fixed sum, as typed
    std::string payouts;                // "all" or a day of the month
    static constexpr auto fields() {
        return std::tuple{field("account", &Account::account), field("role", &Account::role),
                          field("mode", &Account::mode), field("amount", &Account::amount),
                          field("payouts", &Account::payouts)};
    }
    friend bool operator==(const Account&, const Account&) = default;
};

// A mandatory item created or changed from the edit day on.
struct Item {
    static constexpr std::string_view record_name = "Item";
    static constexpr std::string_view tag = "item";
    std::string name;
    std::string amount;                  // as typed
    std::string payout;                  // "all" or a day of the month
    std::optional<std::string> account;  // where the item's money goes
    static constexpr auto fields() {
        return std::tuple{field("name", &Item::name), field("amount", &Item::amount), field("payout", &Item::payout),
                          field("account", &Item::account)};
    }
    friend bool operator==(const Item&, const Item&) = default;
};

// An item ended from the edit day on; the name is matched exactly as sent.
struct RemoveItem {
    static constexpr std::string_view record_name = "RemoveItem";
    static constexpr std::string_view tag = "remove_item";
    std::string name;
    static constexpr auto fields() { return std::tuple{field("name", &RemoveItem::name)}; }
    friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
};

}  // namespace budget_edit

struct BudgetEdit {
    static constexpr std::string_view record_name = "BudgetEdit";
    static constexpr std::string_view tag_key = "kind";
    std::variant<budget_edit::Account, budget_edit::Item, budget_edit::RemoveItem> value;

    friend bool operator==(const BudgetEdit&, const BudgetEdit&) = default;
};

}  // namespace korvelin::records
