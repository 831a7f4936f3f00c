#pragma once
// The value of the securities held on the broker accounts linked to a ledger account,
// from the broker's stored daily history.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::store::invest_history {

// None without the history table or without a linked broker account; otherwise the
// sum of each linked account's latest value on or before the day (no such value, or
// one that is not a number, adds 0).
Result<std::optional<Decimal>> securities_value(Connection& db, std::string_view folder, Day day);

// The same history read once, for callers that ask for many days.
struct Holdings {
    bool linked = false;
    // Per linked broker account: (day text, securities text), ascending by day.
    std::vector<std::vector<std::pair<std::string, std::string>>> accounts;
};

Result<Holdings> load_holdings(Connection& db, std::string_view folder);
// What securities_value answers for the same rows.
Result<std::optional<Decimal>> value_on(const Holdings& holdings, Day day);

}  // namespace korvelin::store::invest_history
