/*
 * Plain aggregates whose `fields()` pairs each written name with a member pointer, so generic code
 * can walk a record without knowing its type. `Distribution` is the root: `current`, `next` and
 * `payouts` share the one shape `PayoutPlan`, which holds its `BudgetLine`s, while parameter rows,
 * items and sources hang off the root. Nothing is computed or checked here. Amounts and days are
 * both strings in memory, and only the choice of `money_field` or `day_field` in `fields()` tells
 * them apart.
 */
#pragma once
// The answer of `distribution`: the plan of the next payout, the one still being
// distributed, the plans of the recent payouts with what was transferred, and the
// budget's parameters, items and sources. Money is two-decimal text, days "YYYY-MM-DD".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// One shape serves all kinds of line, so everything but `kind` and `name` is optional. An absent
// figure is not the same as "0.00" and has to be tested for before use.
struct BudgetLine {
    std::string kind;  // "expense", "item", "buffer", "savings", "other"
    std::string name;
    std::optional<std::string> account;
    std::optional<std::string> mode;  // "limit", "fixed", "on_demand"
    std::optional<std::string> amount;
    std::optional<std::string> before;
    // A day among amounts, which is why `fields()` lists it with `day_field`.
    std::optional<std::string> before_on;
    std::optional<std::string> plan;  // negative on the savings line: taken out of savings
    std::optional<std::string> fact;
    std::optional<std::string> after;
    std::optional<std::string> status;  // "done", "partial", "pending", "unknown", "stays"
    std::optional<std::string> remaining;

    static constexpr std::string_view record_name = "BudgetLine";
    // The list is kept by hand: a member added above takes part in `==` at once, but is absent
    // from this tuple until it is named here.
    static constexpr auto fields() {
        return std::tuple{field("kind", &BudgetLine::kind),           field("name", &BudgetLine::name),
                          field("account", &BudgetLine::account),     field("mode", &BudgetLine::mode),
                          money_field("amount", &BudgetLine::amount),       money_field("before", &BudgetLine::before),
                          day_field("before_on", &BudgetLine::before_on), money_field("plan", &BudgetLine::plan),
                          money_field("fact", &BudgetLine::fact),           money_field("after", &BudgetLine::after),
                          field("status", &BudgetLine::status),       money_field("remaining", &BudgetLine::remaining)};
    }
    // Amounts compare as text, so "10.0" and "10.00" would be unequal.
    friend bool operator==(const BudgetLine&, const BudgetLine&) = default;
};

// `day` and `before_day` are plain strings and start empty, while the other days and the sums can
// be absent.
struct PayoutPlan {
    std::optional<std::string> source;
    std::optional<std::string> nominal;
    std::string day;
    std::optional<std::string> salary;
    // False is also the default, so it does not tell by itself whether `salary` is present.
    bool salary_estimated = false;
    std::optional<std::string> income_account;
    std::optional<std::string> income_before;
    std::string before_day;
    std::optional<std::string> available;
    // A day, not a sum, as its `day_field` entry shows.
    std::optional<std::string> fact_to;
    bool has_params = false;
    std::vector<BudgetLine> lines;

    static constexpr std::string_view record_name = "PayoutPlan";
    // Four strings go through `day_field` and three through `money_field`. The C++ type is the
    // same for both, so a new string member needs that choice made by hand.
    static constexpr auto fields() {
        return std::tuple{field("source", &PayoutPlan::source),
                          day_field("nominal", &PayoutPlan::nominal),
                          day_field("day", &PayoutPlan::day),
                          money_field("salary", &PayoutPlan::salary),
                          field("salary_estimated", &PayoutPlan::salary_estimated),
                          field("income_account", &PayoutPlan::income_account),
                          money_field("income_before", &PayoutPlan::income_before),
                          day_field("before_day", &PayoutPlan::before_day),
                          money_field("available", &PayoutPlan::available),
                          day_field("fact_to", &PayoutPlan::fact_to),
                          field("has_params", &PayoutPlan::has_params),
                          field("lines", &PayoutPlan::lines)};
    }
    friend bool operator==(const PayoutPlan&, const PayoutPlan&) = default;
};

// `role` is plain text while `mode`, `amount` and `since` may be absent, so an account without
// parameters can still have a row.
struct BudgetAccountRow {
    std::string account;
    std::string name;
    std::string currency;
    std::string role;  // "none" without parameters in force
    std::optional<std::string> mode;
    std::optional<std::string> amount;
    // Text because it holds either a word or a number, unlike the integers of
    // `PayoutSource::days`.
    std::string payouts;  // "all" or the day of the month
    std::optional<std::string> since;

    static constexpr std::string_view record_name = "BudgetAccountRow";
    static constexpr auto fields() {
        return std::tuple{field("account", &BudgetAccountRow::account), field("name", &BudgetAccountRow::name),
                          field("currency", &BudgetAccountRow::currency), field("role", &BudgetAccountRow::role),
                          field("mode", &BudgetAccountRow::mode),         money_field("amount", &BudgetAccountRow::amount),
                          field("payouts", &BudgetAccountRow::payouts),   day_field("since", &BudgetAccountRow::since)};
    }
    friend bool operator==(const BudgetAccountRow&, const BudgetAccountRow&) = default;
};

// Only `account` can be absent here; unlike an account row, an item has a plain `amount` and
// `since`.
struct BudgetItemRow {
    std::string name;
    std::string amount;
    std::string payout;  // "all" or the day of the month
    std::optional<std::string> account;
    std::string since;

    static constexpr std::string_view record_name = "BudgetItemRow";
    static constexpr auto fields() {
        return std::tuple{field("name", &BudgetItemRow::name), money_field("amount", &BudgetItemRow::amount),
                          field("payout", &BudgetItemRow::payout), field("account", &BudgetItemRow::account),
                          day_field("since", &BudgetItemRow::since)};
    }
    friend bool operator==(const BudgetItemRow&, const BudgetItemRow&) = default;
};

// Pay days are separate numbers here: what `DirectoryParty::pay_days` shows as "5,20" would be the
// two elements 5 and 20.
struct PayoutSource {
    std::int64_t party = 0;
    std::string label;
    std::vector<std::uint32_t> days;  // written as numbers

    static constexpr std::string_view record_name = "PayoutSource";
    static constexpr auto fields() {
        return std::tuple{field("party", &PayoutSource::party), field("label", &PayoutSource::label),
                          field("days", &PayoutSource::days)};
    }
    // Order counts in a vector's comparison: days {5, 20} and {20, 5} are unequal.
    friend bool operator==(const PayoutSource&, const PayoutSource&) = default;
};

// Of the plans only `current` can be absent. `next` is a plain member, so if nothing fills it, it
// is still a `PayoutPlan` with empty `lines`.
struct Distribution {
    std::string today;
    std::optional<PayoutPlan> current;  // the latest payout while a line of it is still open
    PayoutPlan next;
    std::vector<PayoutPlan> payouts;  // latest first
    std::vector<BudgetAccountRow> accounts;
    std::vector<BudgetItemRow> items;
    std::vector<PayoutSource> sources;

    static constexpr std::string_view record_name = "Distribution";
    static constexpr auto fields() {
        return std::tuple{day_field("today", &Distribution::today),       field("current", &Distribution::current),
                          field("next", &Distribution::next),         field("payouts", &Distribution::payouts),
                          field("accounts", &Distribution::accounts), field("items", &Distribution::items),
                          field("sources", &Distribution::sources)};
    }
    // Depends on `==` of the nested records: if `PayoutPlan` or a row type lost its own, this one
    // would become deleted.
    friend bool operator==(const Distribution&, const Distribution&) = default;
};

}  // namespace korvelin::records
