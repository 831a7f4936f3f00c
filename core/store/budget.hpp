#pragma once
// Budget settings with their history: for each account a role in the distribution of
// payouts, and the named mandatory items. An edit never changes or deletes a row: it
// writes the row of its day, so a payout is still planned with the settings in force
// on its own day; a second edit of one account or item on one day replaces that day's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/enum_values.hpp"
#include "base/result.hpp"
#include "records/budget_edit.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::budget {

enum class BudgetRole {
    income,   // the payout arrives on it; its amount is the buffer that stays
    savings,  // receives what is left
    expense,  // topped up when a payout is distributed
    none,     // takes no part
};
inline constexpr BudgetRole kBudgetRoles[] = {BudgetRole::income, BudgetRole::savings, BudgetRole::expense,
                                              BudgetRole::none};
static_assert(enum_values::lists_every_value(kBudgetRoles), "kBudgetRoles lists every BudgetRole in order");

// Of expense accounts only.
enum class BudgetMode {
    limit,      // brought up to the amount
    fixed,      // the amount is transferred
    on_demand,  // not topped up; no amount
};
inline constexpr BudgetMode kBudgetModes[] = {BudgetMode::limit, BudgetMode::fixed, BudgetMode::on_demand};
static_assert(enum_values::lists_every_value(kBudgetModes), "kBudgetModes lists every BudgetMode in order");

// When an account or item is funded: from every payout, or once a month by a day.
struct PayoutSchedule {
    std::optional<std::uint32_t> day;  // 1..31; none: every payout

    static PayoutSchedule all() { return {}; }
    static PayoutSchedule by_day(std::uint32_t day) { return {day}; }
    bool every_payout() const { return !day.has_value(); }
    friend bool operator==(const PayoutSchedule&, const PayoutSchedule&) = default;
};

struct BudgetAccount {
    std::string account;  // folder
    Day since;
    BudgetRole role = BudgetRole::none;
    std::optional<BudgetMode> mode;
    std::optional<Decimal> amount;  // two places
    PayoutSchedule payouts;
};

struct BudgetItem {
    std::string name;
    Day since;
    Decimal amount;  // two places; zero: removed from `since` on
    PayoutSchedule payout;
    std::optional<std::string> account;
};

// Every stored row, each list by `since` (rows of one day in the database's order).
struct Budget {
    std::vector<BudgetAccount> accounts;
    std::vector<BudgetItem> items;
};

// Refuses only stored texts it does not know ("параметры бюджета: роль \"Income\"");
// what the edit would refuse (an expense account without mode) is loaded as stored.
Result<Budget> load(Connection& db);
// Checks the edit and writes one row dated `day`, or nothing with the first refusal.
Status edit(Connection& db, const records::BudgetEdit& change, Day day);

// A typed amount: blanks removed, "," read as the point, U+2212 as the minus, then an
// optional sign, digits and at most one point; returned unrounded ("1.500" keeps its
// zeros). Fails with "не сумма: {text as given}" or "больше двух знаков после запятой",
// and a number too long for the decimal with "сумма слишком большая". The sign is the
// caller's to check.
Result<Decimal> parse_amount(std::string_view text);
// Exactly "all", or a day 1..31 written as an optional "+" and ASCII digits only
// ("05" is day 5); none for anything else.
std::optional<PayoutSchedule> parse_schedule(std::string_view text);
std::optional<BudgetRole> parse_role(std::string_view text);
std::optional<BudgetMode> parse_mode(std::string_view text);
// None for a NULL; a stored text parse_schedule refuses is "параметры бюджета: график …".
Result<std::optional<PayoutSchedule>> parse_stored_schedule(std::optional<std::string_view> text);
// The payout text of the item's newest row, whatever its amount, by
// "SELECT payout FROM budget_item WHERE name = ? ORDER BY since DESC LIMIT 1", freshly
// prepared; no row is "статья бюджета не найдена: {name}", the name cut to 60
// characters and "…".
Result<std::string> latest_payout(Statement& newest, std::string_view name);

// The stored texts: "income", "limit"; a schedule as "all" or its day's digits ("05" is "5").
std::string_view role_text(BudgetRole role);
std::string_view mode_text(BudgetMode mode);
std::string schedule_text(const PayoutSchedule& schedule);

}  // namespace korvelin::store::budget
