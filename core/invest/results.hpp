#pragma once
// What each broker account has earned by its stored operations: money in and out, the
// broker's valuation, coupons, dividends, taxes and fees, the price change as the
// rest, and the yearly return.
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/invest_results.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest::results {

// Summed as stored, whatever the currency.
struct AccountFigures {
    std::optional<double> total_pct;
    std::optional<double> xirr;  // percent a year
    Decimal invested;
    Decimal withdrawn;
    Decimal value;
    Decimal coupons;
    Decimal dividends;
    Decimal taxes;
    Decimal fees;
    Decimal total;
    Decimal price;
    std::optional<Day> since;  // the first deposit
};

// Executed operations only; `value` closes the return as held on `today`.
AccountFigures account_result(const std::vector<store::InvestOperation>& operations, const Decimal& value, Day today);
records::InvestResult result_row(const std::string& label, const AccountFigures& figures, std::optional<Day> day);
// What an account without a stored portfolio is worth by its own operations, as the
// ledger and the daily history value it: the roubles its executed operations left on it
// by `today`, and its securities at the latest history day on or before `today`.
Result<Decimal> value_by_operations(store::Connection& db, const store::InvestAccount& account,
                                    const std::vector<store::InvestOperation>& operations, Day today);
// Every broker account with operations, then "Всего" when there are two or more. An
// account without a stored portfolio counts at its value by operations, never at 0.
Result<std::vector<records::InvestResult>> build(store::Connection& db, Day today);

}  // namespace korvelin::invest::results
