#pragma once
// The plan of one payout: how much goes to each envelope and mandatory item, what stays
// on the income account and what is left for savings; for a payout that has arrived,
// also what was actually moved by own transfers, line by line. Exact decimals
// throughout: nothing is rounded before the money texts of the view.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/enum_values.hpp"
#include "base/result.hpp"
#include "budget/payouts.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "store/budget.hpp"
#include "store/sqlite.hpp"

namespace korvelin::budget {

// The amount of the payout being planned.
struct PlanSalary {
    enum class Kind { none, estimated, received };
    Kind kind = Kind::none;
    Decimal amount;                     // estimated and received
    std::vector<std::string> accounts;  // received: the folders it arrived on, in order

    static PlanSalary unknown() { return {}; }
    static PlanSalary estimated(Decimal amount) { return {Kind::estimated, amount, {}}; }
    static PlanSalary received(const Payout& payout) { return {Kind::received, payout.amount, payout.accounts}; }
};

enum class LineKind { expense, item, buffer, savings, other };
inline constexpr LineKind kLineKinds[] = {LineKind::expense, LineKind::item, LineKind::buffer, LineKind::savings,
                                          LineKind::other};
static_assert(enum_values::lists_every_value(kLineKinds), "kLineKinds lists every LineKind in order");
enum class LineStatus { done, partial, pending, unknown, stays };
inline constexpr LineStatus kLineStatuses[] = {LineStatus::done, LineStatus::partial, LineStatus::pending,
                                               LineStatus::unknown, LineStatus::stays};
static_assert(enum_values::lists_every_value(kLineStatuses), "kLineStatuses lists every LineStatus in order");

std::string_view line_kind_text(LineKind kind);
std::string_view line_status_text(LineStatus status);

struct PlanLine {
    LineKind kind = LineKind::other;
    std::string name;
    std::optional<std::string> account;
    std::optional<store::budget::BudgetMode> mode;
    std::optional<Decimal> amount;  // the configured limit, fixed sum, item amount or buffer
    std::optional<Decimal> before;  // balance at the end of `before_on`
    std::optional<Day> before_on;
    std::optional<Decimal> plan;  // negative on the savings line: taken out of savings
    std::optional<Decimal> fact;  // received payouts only
};

// The paying party and the pay day the payout answers (none without pay days).
struct PlanSource {
    std::string party;
    std::optional<Day> nominal;
};

struct PeriodPlan {
    std::vector<PlanLine> lines;  // expense, item, buffer, savings, other
    std::optional<std::string> source;
    std::optional<Day> nominal;
    Day day;
    std::optional<Decimal> salary;
    bool salary_estimated = false;
    std::optional<std::string> income_account;
    std::optional<Decimal> income_before;
    Day before_day;
    std::optional<Day> fact_to;  // set exactly when the payout has arrived
    bool has_params = false;     // an account with role income is in force on `day`
};

struct StatusOfLine {
    LineStatus status = LineStatus::unknown;
    std::optional<Decimal> remaining;
};

// A balance and the day it closes.
struct DatedBalance {
    Decimal balance;
    Day on;
};

// The balances the plans of one distribution read: each account's history read once,
// on first use, as every payout's plan asks it on other days.
struct BalanceReads {
    store::Connection& db;
    const ledger::Book& book;
    std::map<std::string, ledger::balance::History, std::less<>> histories;
};

namespace plan {

// `next` is the day of the following payout, received or expected; `today` the local
// date of the command. Fails with the first database, stored-day or report error.
Result<PeriodPlan> build(store::Connection& db, const ledger::Book& book, const store::budget::Budget& budget,
                         const std::optional<PlanSource>& source, Day day, const PlanSalary& salary,
                         std::optional<Day> next, Day today);
// The same, the balances read through `reads`.
Result<PeriodPlan> build(BalanceReads& reads, const store::budget::Budget& budget,
                         const std::optional<PlanSource>& source, Day day, const PlanSalary& salary,
                         std::optional<Day> next, Day today);

// The balance at the end of `day`, or at the end of the last covered day when the
// account's statements end before it; none when neither is known.
Result<std::optional<DatedBalance>> data_until(BalanceReads& reads, std::string_view account, Day day);

// The row in force on the day of each account (the latest `since` not after it), ordered
// by that row's `since`, store order on ties; role none kept.
std::vector<store::budget::BudgetAccount> account_rows_on(const store::budget::Budget& budget, Day day);
// The row in force on the day of each account (the latest `since` not after it), ordered
// by that row's `since`, store order on ties; role none left out.
std::vector<store::budget::BudgetAccount> accounts_in_force(const store::budget::Budget& budget, Day day);
// The same for items by name; removed items (amount zero) left out.
std::vector<store::budget::BudgetItem> items_in_force(const store::budget::Budget& budget, Day day);
std::vector<std::string> savings_accounts(const std::vector<store::budget::BudgetAccount>& in_force);

// None when the line is not checked (not checkable, kind other, mode on_demand). A
// difference under one unit of the account's currency counts as done.
std::optional<StatusOfLine> line_status(const PlanLine& line, bool checkable);

}  // namespace plan

namespace payouts {

// The amount of the party's latest received payout scheduled on the same day of the
// month as `scheduled`, else of its latest; none when the party has none. `received`
// ordered by `first`.
std::optional<Decimal> salary_estimate(const std::vector<Payout>& received, std::string_view party,
                                       std::optional<Day> scheduled);

}  // namespace payouts
}  // namespace korvelin::budget
