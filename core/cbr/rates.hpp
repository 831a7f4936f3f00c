#pragma once
// The central bank's official rates by currency and day, and the day lookup.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::cbr {

// Currency code → day → roubles for one unit. A currency is present only with days.
using CbrRates = std::map<std::string, std::map<Day, Decimal>, std::less<>>;

struct RateOnDay {
    Decimal rate;
    std::optional<Day> day;  // the day whose rate was taken; none for the rouble
};

// The whole cbr_rate table (empty when the table does not exist yet).
Result<CbrRates> load_rates(store::Connection& db);
// The rates of the days from `since` on and each currency's last before it: what the
// whole table answers for any day from `since`, where every stored day is a YYYY-MM-DD.
Result<CbrRates> load_rates_since(store::Connection& db, Day since);

// "RUB" is 1 with no day; otherwise the rate of the latest stored day on or before
// `day`, or none.
std::optional<RateOnDay> rate_on(const CbrRates& rates, std::string_view currency, Day day);

// The amount in roubles on that day, rounded to kopecks half to even; none without a rate.
std::optional<Decimal> rub_value(const CbrRates& rates, std::string_view currency, const Decimal& amount, Day day);

}  // namespace korvelin::cbr
