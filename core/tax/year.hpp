#pragma once
// The personal income tax of one calendar year from what the ledger and the broker
// tables hold: salary and foreign interest on the main scale; coupons, dividends and
// Russian interest above the tax-free amount on the investment scale; the IIS refund,
// what the user pays himself, the salary forecast and the notes that explain it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "ledger/book.hpp"
#include "tax/forecast.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::tax {

// A tax the user declares or pays himself.
struct SelfPayItem {
    std::string what;
    std::string how;
    Day due;
    Decimal amount;

    friend bool operator==(const SelfPayItem&, const SelfPayItem&) = default;
};

// Money in roubles: taxes in whole roubles, sums of operations with their kopecks.
// `exempt`, `interest_base` and `interest_tax` are there together, exactly when the
// year has a tax-free interest amount.
struct TaxYear {
    std::int32_t year = 0;
    Day as_of;  // the figures are fact up to this day
    Decimal salary_net;
    Decimal salary_gross;
    Decimal salary_tax;
    std::int64_t salary_rate = 0;
    Decimal foreign_interest;
    Decimal foreign_tax;
    Decimal russian_interest;
    std::optional<Decimal> exempt;
    std::optional<Decimal> interest_base;
    Decimal coupons;  // outside IIS
    Decimal dividends;
    Decimal broker_withheld;
    std::optional<Decimal> interest_tax;
    std::int64_t invest_rate = 0;
    Decimal iis_coupons;
    Decimal iis_contributed;
    Decimal iis_refund;
    std::vector<SelfPayItem> self_pay;
    std::optional<SalaryForecast> forecast;
    Decimal total;
    std::vector<std::string> notes;
};

}  // namespace korvelin::tax

namespace korvelin::tax::year {

// Reads only; fails for a year outside 1..9998 ("год вне диапазона": its taxes fall due
// the year after), on a database failure and on a stored statement day that is no day.
Result<TaxYear> compute(store::Connection& db, const ledger::Book& book, std::int32_t year, Day today);

}  // namespace korvelin::tax::year
