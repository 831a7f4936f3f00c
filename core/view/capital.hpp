#pragma once
// Capital over a period: on a series of at most 151 days, every account with a
// statement valued in roubles at the central bank's rate of the day, with the sums
// per currency, the accounts that had no value, and whether the day is uncertain.
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/capital_day.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::capital {

// One currency's running total of a day.
struct CurrencySum {
    std::string currency;
    Decimal amount;
    Decimal rub;
};

// Ascending by day; empty when `from` is after `to`.
Result<std::vector<records::CapitalDay>> history(store::Connection& db, const ledger::Book& book, Day from, Day to);
std::vector<records::CurrencyTotal> currency_total(const std::vector<CurrencySum>& sums);
// `from`, then every step days while before `to`, then `to`; the step keeps the
// series at 151 days at most.
std::vector<Day> sample_days(Day from, Day to);

}  // namespace korvelin::view::capital
