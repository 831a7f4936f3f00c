#pragma once
// Interest on Russian deposits and accounts is taxed only above a yearly tax-free
// amount: a million roubles times the highest key rate in force on the first day of
// the year's months.
#include <cstdint>
#include <optional>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::tax {

struct TaxFreeAmount {
    Decimal amount;  // roubles, two places
    Decimal rate;    // per cent a year, as stored
    bool final = false;  // no first day of the year is still ahead or without its rate
};

}  // namespace korvelin::tax

namespace korvelin::tax::year {

// From the stored key rates, else the built-in rates of 2023 to 2026; none before 2023
// and for a year that neither covers. Fails only when the key rates can't be read.
Result<std::optional<TaxFreeAmount>> tax_free_amount(store::Connection& db, std::int32_t year, Day today);

}  // namespace korvelin::tax::year
