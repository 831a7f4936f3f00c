#include "invest/candle_requests.hpp"

#include <algorithm>

#include "base/moment.hpp"
#include "invest/reading.hpp"

namespace korvelin::invest::api {
namespace {

// 365 days a window, its first and last included: the broker's limit for day candles.
constexpr long long kWindowDays = 364;

nlohmann::json candles_body(const std::string& uid, Day start, Day end) {
    return {{"instrumentId", uid},
            {"from", day::iso(start) + "T00:00:00Z"},
            {"to", day::iso(end) + "T23:59:59Z"},
            {"interval", "CANDLE_INTERVAL_DAY"}};
}

constexpr std::string_view kCandlesMethod = "MarketDataService/GetCandles";

// A candle without a time or a close is skipped; one whose close cannot be read fails
// the answer.
Status read_candles(const nlohmann::json& answer, std::vector<store::Candle>& out) {
    for (const nlohmann::json& item : items(answer, "candles")) {
        auto close = quotation_to_decimal(field(item, "close"));
        if (close.unreadable()) return fail(unread(kCandlesMethod));
        const nlohmann::json& time = field(item, "time");
        if (!time.is_string()) continue;
        auto at = moment::parse(time.get_ref<const std::string&>());
        if (!at || close.found != Found::value) continue;
        out.push_back({.day = moment::moscow_day(*at), .close = close.value});
    }
    return {};
}

}  // namespace

Result<std::vector<store::Candle>> get_candles(ApiCall& api, const std::string& uid, Day from, Day to) {
    std::vector<store::Candle> candles;
    for (Day start = from; start.ok() && start <= to;) {
        const Day end = std::min(to, day::add_days(start, kWindowDays));
        KRV_TRY(nlohmann::json answer, api.call(kCandlesMethod, candles_body(uid, start, end)));
        KRV_CHECK(read_candles(answer, candles));
        start = day::add_days(end, 1);
    }
    return candles;
}

}  // namespace korvelin::invest::api
