// Bringing closes and the daily history up to date: which day ranges are asked of the
// broker, what of today's close is kept, and whose rows go.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/sync.hpp"
#include "store/invest.hpp"
#include "store/invest_history.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::dec;
using testing::must;
using testing::query_int;
using testing::query_text;
using testing::ymd;

// The day is handed to the rebuild as an argument, so the expected ranges do not depend on the
// clock.
const Day kToday = ymd(2024, 5, 20);

// Starts from two accounts and a broker without prices, with no synchronisation before it. Tests
// fill the tables through the store functions, then call rebuild() and look at the requests made
// and the rows left.
struct HistoryRebuild : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    testing::FakeBroker broker;

    void SetUp() override {
        for (const std::string id : {"A1", "A2"}) {
            store::InvestAccount account;
            account.id = id;
            account.name = "Счёт " + id;
            account.kind = "брокерский";
            must(store::invest::upsert_account(db, account));
        }
        // The default answer for any candle request is an object without candles. The rebuild
        // accepts it, so a test scripts prices only where they matter.
        broker.script(testing::kBrokerCandles, {200, "{}"});
    }
    void instrument(const std::string& uid, const std::string& kind) {
        store::InvestInstrument described;
        described.uid = uid;
        described.name = "Бумага " + uid;
        described.kind = kind;
        must(store::invest::save_instrument(db, described));
    }
    void trade(const std::string& id, const std::string& uid, Day day, std::string state = "EXECUTED",
               std::string account = "A1") {
        store::InvestOperation o;
        o.id = id;
        o.account = std::move(account);
        // Nine in the morning UTC is noon in Moscow, so the time falls on the same date in both
        // zones and agrees with the `day` stored beside it.
        o.time = std::chrono::sys_days(day) + std::chrono::hours(9);
        o.day = day;
        o.kind = "BUY";
        o.state = std::move(state);
        o.instrument = uid;
        o.payment = dec("-100");
        o.currency = "RUB";
        o.quantity = 1;
        must(store::invest::save_operations(db, {o}));
    }
    Status rebuild() {
        invest::api::ApiCall api = testing::broker_call(broker);
        return invest::sync::rebuild_history(db, api, kToday);
    }
    // The first day of each candle request, by instrument.
    std::vector<std::pair<std::string, std::string>> asked_from() {
        // Reads every hit as a candle request. Any other kind of request in a rebuild would show
        // up as an extra entry or as an exception for a missing key.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& hit : broker.hits()) {
            const json body = json::parse(hit.body);
            out.emplace_back(body.at("instrumentId"), body.at("from"));
        }
        return out;
    }
};

using Asked = std::vector<std::pair<std::string, std::string>>;

TEST_F(HistoryRebuild, WithoutCandlesFromAWeekBeforeTheFirstTrade) {
    instrument("S1", "share");
    // The later trade is saved first, so the start has to come from the earliest date and not from
    // the order of the rows.
    trade("o1", "S1", ymd(2024, 3, 15));
    trade("o0", "S1", ymd(2023, 3, 15));
    ASSERT_TRUE(rebuild());
    // 15 March 2023 less seven days is 8 March. The span up to today is too long for one request,
    // so a second starts 365 days after the first, on 7 March 2024, the 29 February between them
    // included.
    EXPECT_EQ(asked_from(), (Asked{{"S1", "2023-03-08T00:00:00Z"}, {"S1", "2024-03-07T00:00:00Z"}}));
}

TEST_F(HistoryRebuild, FromTheLastStoredCandleDayItself) {
    instrument("S1", "share");
    instrument("S2", "share");
    trade("o1", "S1", ymd(2023, 3, 15));
    trade("o2", "S2", ymd(2023, 3, 15));
    // S1 has a close up to yesterday, S2 one for today. Both requests start on that stored day and
    // not on the one after it, because a close saved during the day may still have changed.
    must(store::invest_history::save_candles(db, "S1", {{ymd(2024, 5, 19), dec("101")}}));
    must(store::invest_history::save_candles(db, "S2", {{kToday, dec("50.5")}}));
    // The library turns a list of pairs that begin with a text into an object, so the extra braces
    // around the candle are what make `candles` an array of one.
    const json today_close = {{"candles",
                               {{{"time", "2024-05-20T07:00:00Z"}, {"close", {{"units", "52"}, {"nano", 250000000}}}}}}};
    broker.script(testing::kBrokerCandles,
                  R"({"from":"2024-05-20T00:00:00Z","instrumentId":"S2","interval":"CANDLE_INTERVAL_DAY","to":"2024-05-20T23:59:59Z"})",
                  {200, today_close.dump()});
    ASSERT_TRUE(rebuild());
    EXPECT_EQ(asked_from(), (Asked{{"S1", "2024-05-19T00:00:00Z"}, {"S2", "2024-05-20T00:00:00Z"}}));
    // The intraday close stored earlier today gives way to the new one.
    EXPECT_EQ(query_text(db, "SELECT close FROM invest_candle WHERE instrument = 'S2' AND day = '2024-05-20'"), "52.25");
    // One row means the new close of 52 + 0.25 replaced the stored 50.5 for that day instead of
    // being added beside it.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_candle WHERE instrument = 'S2'"), 1);
}

// Two separate reasons for silence: USD is executed but of kind currency, while S1 is a share
// whose only trade was cancelled.
TEST_F(HistoryRebuild, CurrenciesAndCancelledTradesAskNothing) {
    instrument("USD", "currency");
    instrument("S1", "share");
    trade("o1", "USD", ymd(2024, 1, 10));
    trade("o2", "S1", ymd(2024, 1, 10), "CANCELED");
    ASSERT_TRUE(rebuild());
    EXPECT_TRUE(broker.hits().empty());
}

TEST_F(HistoryRebuild, AnAccountWithoutExecutedOperationsLosesItsRows) {
    instrument("S1", "share");
    trade("o1", "S1", ymd(2024, 5, 18));
    trade("o2", "S1", ymd(2024, 5, 18), "CANCELED", "A2");
    // A row left from an earlier state. A2's one operation is cancelled, so nothing supports the
    // row any longer and the rebuild has to remove it rather than skip the account.
    must(store::invest_history::replace_history(db, "A2", {{ymd(2024, 5, 1), dec("10"), dec("0")}}));
    ASSERT_TRUE(rebuild());
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_history WHERE account = 'A2'"), 0);
    // A1's history runs from its first trade on the 18th to today, both included, although the
    // broker returned no prices at all.
    EXPECT_EQ(query_text(db, "SELECT MIN(day) || ' ' || MAX(day) FROM invest_history WHERE account = 'A1'"),
              "2024-05-18 2024-05-20");
}

}  // namespace
}  // namespace korvelin
