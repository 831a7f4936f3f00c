// One synchronisation against the loopback broker: what is asked, in which order and
// with which windows, what is stored, and where a failure stops it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/sync.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::FakeBroker;
using testing::must;
using testing::query_int;

constexpr const char* kAccounts = "UsersService/GetAccounts";
constexpr const char* kOperations = "OperationsService/GetOperationsByCursor";
constexpr const char* kPortfolio = "OperationsService/GetPortfolio";
constexpr const char* kInstrumentBy = "InstrumentsService/GetInstrumentBy";
constexpr const char* kBondBy = "InstrumentsService/BondBy";
constexpr const char* kCoupons = "InstrumentsService/GetBondCoupons";
constexpr const char* kEvents = "InstrumentsService/GetBondEvents";
constexpr const char* kCandles = "MarketDataService/GetCandles";

json item(std::string id, std::string type, std::string units, std::string uid = "", int quantity = 0,
          std::string state = "EXECUTED", std::string date = "2021-03-11T09:00:00Z") {
    json out = {{"id", id},
                {"brokerAccountId", id.substr(0, 1) == "b" ? "B" : id.substr(0, 1) == "c" ? "C" : "A"},
                {"date", date},
                {"type", "OPERATION_TYPE_" + type},
                {"state", "OPERATION_STATE_" + state},
                {"payment", {{"currency", "rub"}, {"units", units}, {"nano", 0}}},
                {"quantityDone", quantity}};
    if (!uid.empty()) out["instrumentUid"] = uid;
    return out;
}

std::string ops_body(std::string_view account, std::string_view from, std::string_view to) {
    return R"({"accountId":")" + std::string(account) + R"(","from":")" + std::string(from) +
           R"(","limit":1000,"to":")" + std::string(to) + R"(","withoutTrades":true})";
}

std::string by_uid(std::string_view uid) { return R"({"id":")" + std::string(uid) + R"(","idType":"INSTRUMENT_ID_TYPE_UID"})"; }

json instrument(std::string uid, std::string kind) {
    return {{"instrument", {{"uid", uid}, {"name", "Бумага " + uid}, {"instrumentType", kind}, {"currency", "rub"}}}};
}

struct BrokerSync : ::testing::Test {
    testing::TempDir dir;
    store::Connection db = must(store::schema::open_rw(dir / "korvelin.db"));
    FakeBroker broker;
    const Moment now = must(moment::parse("2024-05-20T14:03:11.25Z"));
    const std::string to = "2024-05-20T14:03:11.250+00:00";

    void scenario() {
        broker.script(kAccounts, {200, R"({"accounts":[
            {"id":"A","name":"Брокерский","type":"ACCOUNT_TYPE_TINKOFF","openedDate":"2021-03-10T00:00:00Z"},
            {"id":"B","name":"ИИС","type":"ACCOUNT_TYPE_TINKOFF_IIS","closedDate":"2023-01-10T00:00:00Z"}]})"});
        broker.script(kOperations, ops_body("A", "2021-03-09T00:00:00+00:00", to),
                      {200, json{{"items",
                                  {item("a1", "INPUT", "10000"), item("a2", "BUY", "-1000", "B1", 1),
                                   item("a3", "COUPON", "30", "B1"), item("a4", "BROKER_FEE", "-1"),
                                   item("a5", "BUY", "-100", "S1", 1, "CANCELED"), item("a6", "BUY", "-200", "S2", 2)}},
                                 {"hasNext", false}}
                                .dump()});
        broker.script(kOperations, ops_body("B", "2014-12-31T00:00:00+00:00", to),
                      {200, json{{"items", {item("b1", "INPUT", "500")}}, {"hasNext", false}}.dump()});
        broker.script(kPortfolio, {200, R"({"totalAmountPortfolio":{"currency":"rub","units":"9000"},"positions":[
            {"instrumentUid":"B1","instrumentType":"bond","quantity":{"units":"1"}},
            {"instrumentUid":"S2","instrumentType":"share","quantity":{"units":"2"}}]})"});
        broker.script(kInstrumentBy, by_uid("B1"), {200, instrument("B1", "bond").dump()});
        broker.script(kInstrumentBy, by_uid("S1"), {200, instrument("S1", "share").dump()});
        broker.script(kInstrumentBy, by_uid("S2"), {200, instrument("S2", "share").dump()});
        broker.script(kBondBy, {200, instrument("B1", "bond").dump()});
        broker.script(kCoupons, {200, "{}"});
        broker.script(kEvents, {200, "{}"});
        broker.script(kCandles, {200, "{}"});
    }
    std::vector<std::string> asked() { return testing::methods_asked(broker); }
};

TEST_F(BrokerSync, FirstRunCountsStoresAndAsksEachInstrumentOnce) {
    scenario();
    invest::api::ApiCall api = testing::broker_call(broker);
    auto summary = invest::sync::run(db, api, now);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(*summary, (invest::sync::SyncSummary{2, 7, 2, 1}));
    const auto methods = asked();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kPortfolio), 1);  // none for the closed B
    std::vector<std::string> instruments;
    for (const auto& hit : broker.hits())
        if (hit.path.ends_with(kInstrumentBy)) instruments.push_back(hit.body);
    EXPECT_EQ(instruments, (std::vector<std::string>{by_uid("B1"), by_uid("S1"), by_uid("S2")}));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 7);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_bond"), 1);
    // Candles for the executed trades only: B1 and S2, never the cancelled S1.
    std::set<std::string> priced;
    for (const auto& hit : broker.hits())
        if (hit.path.ends_with(kCandles)) priced.insert(json::parse(hit.body).at("instrumentId").get<std::string>());
    EXPECT_EQ(priced, (std::set<std::string>{"B1", "S2"}));
}

TEST_F(BrokerSync, NextDayWindowsOverlapAndKnownInstrumentsAreNotAskedAgain) {
    scenario();
    {
        invest::api::ApiCall api = testing::broker_call(broker);
        ASSERT_TRUE(invest::sync::run(db, api, now));
    }
    broker.script(kOperations, {404, "{}"});
    const Moment later = now + std::chrono::hours(24);
    const std::string later_to = "2024-05-21T14:03:11.250+00:00";
    // Latest stored time 2021-03-11T09:00: thirty days before it.
    broker.script(kOperations, ops_body("A", "2021-02-09T09:00:00+00:00", later_to),
                  {200, json{{"items", json::array()}, {"hasNext", false}}.dump()});
    broker.script(kOperations, ops_body("B", "2021-02-09T09:00:00+00:00", later_to),
                  {200, json{{"items", json::array()}, {"hasNext", false}}.dump()});
    const auto before = broker.hits().size();
    invest::api::ApiCall api = testing::broker_call(broker);
    auto summary = invest::sync::run(db, api, later);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->operations_new, 0u);
    std::vector<std::string> methods = asked();
    methods.erase(methods.begin(), methods.begin() + static_cast<long>(before));
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kInstrumentBy), 0);
    // The held bond is asked about again: BondBy, its coupons and two event kinds.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kBondBy) + std::count(methods.begin(), methods.end(), kCoupons) +
                  std::count(methods.begin(), methods.end(), kEvents),
              4);
}

TEST_F(BrokerSync, AFailingThirdAccountKeepsTheFirstTwoAndStops) {
    broker.script(kAccounts, {200, R"({"accounts":[{"id":"A","name":"1"},{"id":"B","name":"2"},{"id":"C","name":"3"}]})"});
    broker.script(kOperations, ops_body("A", "2014-12-31T00:00:00+00:00", to),
                  {200, json{{"items", {item("a1", "INPUT", "1")}}, {"hasNext", false}}.dump()});
    broker.script(kOperations, ops_body("B", "2014-12-31T00:00:00+00:00", to),
                  {200, json{{"items", {item("b1", "INPUT", "1")}}, {"hasNext", false}}.dump()});
    broker.script(kOperations, ops_body("C", "2014-12-31T00:00:00+00:00", to), {500, R"({"message":"internal"})"});
    broker.script(kPortfolio, {200, R"({"positions":[]})"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto summary = invest::sync::run(db, api, now);
    ASSERT_FALSE(summary);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account"), 3);
    const auto methods = asked();
    EXPECT_EQ(methods.back(), kOperations);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kPortfolio), 2);
}

}  // namespace
}  // namespace korvelin
