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
// Every broker account with operations, then "Всего" when there are two or more.
Result<std::vector<records::InvestResult>> build(store::Connection& db, Day today);

}  // namespace korvelin::invest::results
