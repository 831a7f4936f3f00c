#pragma once
// The year's salary projected to December from the last complete month, and when the
// progressive scale will move it into the next bracket.
#include <cstdint>
#include <optional>
#include <span>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::tax {

// One salary payment: the day and the net roubles received.
struct SalaryReceipt {
    Day date;
    Decimal amount;
};

// Money in roubles.
struct SalaryForecast {
    Day sample_month;  // the 1st of the last complete month
    Decimal monthly_net;
    Decimal monthly_gross;
    std::int64_t rate = 0;  // the bracket of the year's gross so far, whole per cent
    // The next three are there exactly when the bracket is not the last one.
    std::optional<std::int64_t> next_rate;
    std::optional<Decimal> threshold;  // the bracket's upper limit
    std::optional<Day> from_month;     // the 1st of the month the projection passes it
    std::optional<Decimal> payout_drop;  // whole roubles a payout loses under next_rate
    Decimal year_end_gross;
};

}  // namespace korvelin::tax

namespace korvelin::tax::forecast {

// Reads the receipts of today's year up to today, in any order. None in January before
// the 31st, on 31 December, and when the sample month brought no salary.
std::optional<SalaryForecast> salary_forecast(std::span<const SalaryReceipt> receipts, Day today);

}  // namespace korvelin::tax::forecast
