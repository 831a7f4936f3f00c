// Reading the budget settings back, every row, in the order the plan needs them.
#include <fmt/format.h>

#include "base/unicode.hpp"
#include "notation/day.hpp"
#include "store/budget.hpp"
#include "store/query.hpp"

namespace korvelin::store::budget {
namespace {

// Shared wording for a role or mode the program does not know; the stored text is quoted into the
// message so that the bad row can be found.
Error unknown_stored(std::string_view label, std::string_view value) {
    return fail(::fmt::format("параметры бюджета: {} {}", label, unicode::quoted(value)));
}

// The stored `payouts` and `payout` columns are NOT NULL, so a schedule is always there.
Result<PayoutSchedule> stored_schedule(std::string_view text) {
    // The text passed here is present, so the parser either gives a schedule or fails, and the
    // failure returns from this line. Only an absent text gives an empty optional, which is why
    // the next line may dereference.
    KRV_TRY(std::optional<PayoutSchedule> schedule, parse_stored_schedule(text));
    return *schedule;
}

// Turns one budget_account row into a BudgetAccount. Text the parsers refuse is an error and not a
// skipped row, so an account cannot drop out of the budget unnoticed.
Result<BudgetAccount> read_account(const Statement& row) {
    using Columns = std::tuple<std::string, std::string, std::string, std::optional<std::string>,
                               std::optional<std::int64_t>, std::string>;
    // The types follow the column order of the SELECT in load and must change together with it.
    // The extra parentheses keep the commas of the template list from splitting the macro's
    // arguments.
    KRV_TRY(Columns columns, (read_columns<std::string, std::string, std::string, std::optional<std::string>,
                                           std::optional<std::int64_t>, std::string>(row)));
    auto& [account, since, role, mode, amount, payouts] = columns;
    BudgetAccount out;
    out.account = std::move(account);
    KRV_TRY(out.since, notation::parse_day(since));
    std::optional<BudgetRole> known_role = parse_role(role);
    if (!known_role) return unknown_stored("роль", role);
    out.role = *known_role;
    // NULL leaves the mode empty, while text that parse_mode does not know is an error; the two
    // cases must stay apart.
    if (mode) {
        out.mode = parse_mode(*mode);
        if (!out.mode) return unknown_stored("режим", *mode);
    }
    if (amount) out.amount = Decimal::from_kopecks(*amount);
    KRV_TRY(out.payouts, stored_schedule(payouts));
    return out;
}

// Works as read_account does, with its own column order. Only the account may be NULL here, and it
// then stays empty in the item.
Result<BudgetItem> read_item(const Statement& row) {
    using Columns = std::tuple<std::string, std::string, std::int64_t, std::string, std::optional<std::string>>;
    KRV_TRY(Columns columns,
            (read_columns<std::string, std::string, std::int64_t, std::string, std::optional<std::string>>(row)));
    auto& [name, since, amount, payout, account] = columns;
    BudgetItem out;
    out.name = std::move(name);
    KRV_TRY(out.since, notation::parse_day(since));
    out.amount = Decimal::from_kopecks(amount);
    KRV_TRY(out.payout, stored_schedule(payout));
    out.account = std::move(account);
    return out;
}

}  // namespace

Result<Budget> load(Connection& db) {
    Budget budget;
    // Rows with the same `since` come in no fixed order, since nothing else is sorted on.
    KRV_TRY(budget.accounts,
            query_all(db, "SELECT account, since, role, mode, amount, payouts FROM budget_account ORDER BY since",
                      read_account));
    KRV_TRY(budget.items,
            query_all(db, "SELECT name, since, amount, payout, account FROM budget_item ORDER BY since", read_item));
    return budget;
}

}  // namespace korvelin::store::budget
