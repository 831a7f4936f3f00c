#pragma once
// The daily closes of one instrument over a range of days.
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "invest/api.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::api {

// The candles of `from` to `to`, both included, asked a year at most at a time, in the
// order received; none asked when `to` is before `from`. Nothing when any window fails.
Result<std::vector<store::Candle>> get_candles(ApiCall& api, const std::string& uid, Day from, Day to);

}  // namespace korvelin::invest::api
