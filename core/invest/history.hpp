#pragma once
// The daily history of one broker account, rebuilt from its operations and the stored
// closes: rouble cash so far and the securities at each day's close.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::history {

// What one instrument is worth on a day: its closes (bonds in percent of the nominal)
// and, for a bond with stored parameters, those and its coupons ascending by day.
struct PriceSource {
    std::map<Day, Decimal> closes;
    std::optional<std::pair<store::BondInfo, std::vector<store::BondCoupon>>> bond;
};
// By instrument uid.
using HistoryPrices = std::map<std::string, PriceSource, std::less<>>;

// One point a day from the first executed operation to `today`; empty without one.
std::vector<store::HistoryPoint> build(const std::vector<store::InvestOperation>& operations,
                                       const HistoryPrices& prices, Day today);
// None without a close on or before the day. Other currencies stay unconverted.
std::optional<Decimal> holding_value(const HistoryPrices& prices, std::string_view uid, std::int64_t quantity,
                                     Day day);
// Of one bond; zero when no coupon period holds the day.
Decimal accrued_interest(const std::vector<store::BondCoupon>& coupons, Day day);

}  // namespace korvelin::invest::history
