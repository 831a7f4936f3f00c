// Daily closes asked a year at a time through the loopback fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "broker_requests.hpp"
#include "invest/candle_requests.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using store::Candle;
using testing::dec;
using testing::FakeBroker;
using testing::ymd;

constexpr const char* kCandles = "MarketDataService/GetCandles";

// Builds the exact text of one request, with the keys in the alphabetical order nlohmann::json
// dumps them in. A window spans whole UTC days, from midnight to 23:59:59, and the instrument has
// to match the one in candles_from.
std::string window_body(std::string_view from, std::string_view to) {
    return R"({"from":")" + std::string(from) + R"(T00:00:00Z","instrumentId":"uid-ofz","interval":"CANDLE_INTERVAL_DAY","to":")" +
           std::string(to) + R"(T23:59:59Z"})";
}

std::string candles(const std::vector<json>& items) { return json{{"candles", items}}.dump(); }

// Units are a string here, as in the broker's answers above; the tests for a missing or odd close
// build their JSON by hand.
json candle(std::string time, std::string units) {
    return {{"time", std::move(time)}, {"close", {{"units", std::move(units)}, {"nano", 0}}}, {"isComplete", true}};
}

Result<std::vector<Candle>> candles_from(FakeBroker& broker, Day from, Day to) {
    invest::api::ApiCall api = testing::broker_call(broker);
    return invest::api::get_candles(api, "uid-ofz", from, to);
}

TEST(BrokerCandles, WindowsOfAtMostAYearWithExactBodies) {
    struct Case {
        Day from, to;
        std::vector<std::string> bodies;
    };
    // A window holds at most 365 days, both ends counted. 2020 is a leap year, so the first ends
    // on 30 December and the next starts the day after; two years leave a third window of one day.
    // 2023 fits whole into one. When the start is after the end, nothing is asked and the result
    // is empty, not an error.
    const std::vector<Case> cases = {
        {ymd(2020, 1, 1), ymd(2021, 12, 31),
         {window_body("2020-01-01", "2020-12-30"), window_body("2020-12-31", "2021-12-30"),
          window_body("2021-12-31", "2021-12-31")}},
        {ymd(2024, 3, 1), ymd(2024, 3, 1), {window_body("2024-03-01", "2024-03-01")}},
        {ymd(2023, 1, 1), ymd(2023, 12, 31), {window_body("2023-01-01", "2023-12-31")}},
        {ymd(2024, 3, 2), ymd(2024, 3, 1), {}},
    };
    for (const Case& c : cases) {
        FakeBroker broker;
        // Scripted without a body, this one reply answers every window of the case.
        broker.script(kCandles, {200, "{}"});
        auto read = candles_from(broker, c.from, c.to);
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(read->empty());
        EXPECT_EQ(testing::bodies_sent(broker), c.bodies) << day::iso(c.from) << " " << day::iso(c.to);
    }
}

TEST(BrokerCandles, DaysInMoscowAndUnreadableItemsSkipped) {
    FakeBroker broker;
    // These replies are tied to request bodies, so each window gets its own. Of the eight items
    // here four are dropped: a missing close, a null close, an unreadable time and a missing time.
    // A close of zero is kept.
    broker.script(kCandles, window_body("2020-01-01", "2020-12-30"),
                  {200, candles({candle("2020-03-01T07:00:00Z", "100"), candle("2020-03-01T21:00:00Z", "101"),
                                 json{{"time", "2020-03-03T07:00:00Z"}}, json{{"time", "2020-03-04T07:00:00Z"}, {"close", nullptr}},
                                 candle("вчера", "103"), json{{"close", {{"units", "104"}}}},
                                 candle("2020-03-05T07:00:00Z", "0"),
                                 json{{"time", "2020-03-06T07:00:00Z"}, {"close", {{"units", "99"}, {"nano", 500000000}}}}})});
    // A candles field that is no list adds nothing and does not stop the windows after it.
    broker.script(kCandles, window_body("2020-12-31", "2021-12-30"), {200, R"({"candles":"нет"})"});
    broker.script(kCandles, window_body("2021-12-31", "2021-12-31"),
                  {200, candles({candle("2021-12-31T07:00:00Z", "105"), candle("2021-12-31T20:59:59Z", "106")})});
    auto read = candles_from(broker, ymd(2020, 1, 1), ymd(2021, 12, 31));
    ASSERT_TRUE(read) << read.error();
    // 21:00Z on 1 March is midnight in Moscow and counts as the 2nd, while 20:59:59Z on 31
    // December is one second short of the next day. That leaves two candles on 31 December, and
    // both are returned in the order received.
    const std::vector<Candle> expected = {
        {ymd(2020, 3, 1), dec("100")},  {ymd(2020, 3, 2), dec("101")},  {ymd(2020, 3, 5), dec("0")},
        {ymd(2020, 3, 6), dec("99.5")}, {ymd(2021, 12, 31), dec("105")}, {ymd(2021, 12, 31), dec("106")},
    };
    EXPECT_EQ(*read, expected);
}

// A close that is there but no quotation is no missing close: the window is not read.
TEST(BrokerCandles, AnUnreadableCloseFailsItsWindow) {
    FakeBroker broker;
    // The close is a bare string instead of units and nano. The good candle before it is lost too,
    // since the whole read returns an error.
    broker.script(kCandles, {200, candles({candle("2020-03-01T07:00:00Z", "100"),
                                           json{{"time", "2020-03-04T07:00:00Z"}, {"close", "102"}}})});
    auto read = candles_from(broker, ymd(2020, 3, 1), ymd(2020, 3, 31));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Т-Инвестиции: ответ не разобран: MarketDataService/GetCandles");
}

TEST(BrokerCandles, AFailedWindowReturnsOnlyTheError) {
    FakeBroker broker;
    broker.script(kCandles, window_body("2020-01-01", "2020-12-30"), {200, candles({candle("2020-03-01T07:00:00Z", "100")})});
    broker.script(kCandles, window_body("2020-12-31", "2021-12-30"), {500, R"({"message":"internal"})"});
    broker.script(kCandles, window_body("2021-12-31", "2021-12-31"), {200, candles({candle("2021-12-31T07:00:00Z", "105")})});
    auto read = candles_from(broker, ymd(2020, 1, 1), ymd(2021, 12, 31));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Т-Инвестиции: MarketDataService/GetCandles: 500 internal");
    // Reading stops at the refusal: the third window has a good reply scripted but is never asked
    // for.
    EXPECT_EQ(broker.hits().size(), 2u);
}

}  // namespace
}  // namespace korvelin
