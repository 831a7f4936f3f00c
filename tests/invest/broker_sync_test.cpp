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
#include "support/broker_scenario.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::FakeBroker;
using testing::must;
using testing::query_int;
using testing::query_text;

constexpr const char* kAccounts = testing::kBrokerAccounts;
constexpr const char* kOperations = testing::kBrokerOperations;
constexpr const char* kPortfolio = testing::kBrokerPortfolio;
constexpr const char* kInstrumentBy = testing::kBrokerInstrumentBy;
constexpr const char* kBondBy = testing::kBrokerBondBy;
constexpr const char* kCoupons = testing::kBrokerCoupons;
constexpr const char* kEvents = testing::kBrokerEvents;
constexpr const char* kCandles = testing::kBrokerCandles;

using testing::broker_item;
using testing::operations_page;

// Requests are matched and compared as exact text, so the keys stand in byte order without spaces,
// as the client writes them: accountId, from, limit, to, withoutTrades. A key put out of order
// here would make the expected body differ from the one sent.
std::string ops_body(std::string_view account, std::string_view from, std::string_view to) {
    return R"({"accountId":")" + std::string(account) + R"(","from":")" + std::string(from) +
           R"(","limit":1000,"to":")" + std::string(to) + R"(","withoutTrades":true})";
}

// Every test gets a fresh database and broker. The directory is declared before the connection
// because members are destroyed in reverse order: the connection closes first, then its directory
// goes.
struct BrokerSync : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    FakeBroker broker;
    const Moment now = must(moment::parse("2024-05-20T14:03:11.25Z"));
    // The same instant as `now` in the form the operations request uses: the .25 of the second is
    // written with three digits and the Z becomes +00:00. Change one and the other must follow, or
    // the scripted and expected bodies stop matching.
    const std::string to = "2024-05-20T14:03:11.250+00:00";

    void scenario() { testing::script_two_accounts(broker); }
    std::vector<std::string> asked() { return testing::methods_asked(broker); }
    // The bodies of the requests for `method`, in order.
    std::vector<std::string> bodies_of(std::string_view method) {
        // Filters on the full path built from the method name and keeps the order of arrival, so
        // comparing the result with a vector checks order and number as well as content.
        std::vector<std::string> bodies;
        for (const auto& hit : broker.hits())
            if (hit.path == testing::broker_path(method)) bodies.push_back(hit.body);
        return bodies;
    }
};

TEST_F(BrokerSync, FirstRunCountsStoresAndAsksEachInstrumentOnce) {
    scenario();
    invest::api::ApiCall api = testing::broker_call(broker);
    auto summary = invest::sync::run(db, api, now);
    ASSERT_TRUE(summary) << summary.error();
    // The 7 agrees with the rows counted in invest_operation further down, and the 1 with the
    // single row in invest_bond.
    EXPECT_EQ(*summary, (invest::sync::SyncSummary{2, 7, 2, 1, 0, {}}));
    const auto methods = asked();
    // A day before A's opening; B names none: the broker's earliest.
    EXPECT_EQ(bodies_of(kOperations), (std::vector<std::string>{ops_body("A", "2021-03-09T00:00:00+00:00", to),
                                                                ops_body("B", "2014-12-31T00:00:00+00:00", to)}));
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kPortfolio), 1);  // none for the closed B
    // S1 is described although its trade was cancelled, while the candle check below leaves it
    // out: descriptions follow the stored operations, prices the executed ones.
    EXPECT_EQ(bodies_of(kInstrumentBy),
              (std::vector<std::string>{testing::instrument_by_uid("B1"), testing::instrument_by_uid("S1"),
                                        testing::instrument_by_uid("S2")}));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 7);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_bond"), 1);
    // Candles for the executed trades only: B1 and S2, never the cancelled S1.
    std::set<std::string> priced;
    // A set, because a long price history can take several requests for one instrument; here it
    // matters which instruments were asked about, not how often.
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
    // From here an operations request for A or B gets 404 unless its body equals one of the two
    // scripted below. A wrong window would therefore fail the run instead of passing on the old
    // page.
    broker.script_for_account(kOperations, "A", {404, "{}"});
    broker.script_for_account(kOperations, "B", {404, "{}"});
    const Moment later = now + std::chrono::hours(24);
    // The end moves with the clock by 24 hours. The start does not: 11 March 2021 09:00 less
    // thirty days, with 28 days in that February, is 9 February 09:00, the same for both accounts.
    const std::string later_to = "2024-05-21T14:03:11.250+00:00";
    // Latest stored time 2021-03-11T09:00: thirty days before it.
    broker.script(kOperations, ops_body("A", "2021-02-09T09:00:00+00:00", later_to),
                  {200, operations_page({})});
    broker.script(kOperations, ops_body("B", "2021-02-09T09:00:00+00:00", later_to),
                  {200, operations_page({})});
    // The broker keeps the hits of both runs in one list, so the number before the second run
    // marks where its requests begin; the erase below cuts off the first run's.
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
    // No account here has an opening date, so all three operations requests start at the earliest
    // date, 2014-12-31.
    broker.script(kAccounts, {200, R"({"accounts":[{"id":"A","name":"1"},{"id":"B","name":"2"},{"id":"C","name":"3"}]})"});
    broker.script(kOperations, ops_body("A", "2014-12-31T00:00:00+00:00", to),
                  {200, operations_page({broker_item("a1", "A", "INPUT", "1")})});
    broker.script(kOperations, ops_body("B", "2014-12-31T00:00:00+00:00", to),
                  {200, operations_page({broker_item("b1", "B", "INPUT", "1")})});
    broker.script(kOperations, ops_body("C", "2014-12-31T00:00:00+00:00", to), {500, R"({"message":"internal"})"});
    // Scripted for the method without a body, so the same empty portfolio answers for A and for B.
    broker.script(kPortfolio, {200, R"({"positions":[]})"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto summary = invest::sync::run(db, api, now);
    ASSERT_FALSE(summary);
    // C is counted too: its account row was written although its operations could not be read.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account"), 3);
    const auto methods = asked();
    // The failing request is the last one, so no instrument, bond or candle request follows it.
    // Two portfolio requests then mean that those of A and B were both made before C's operations
    // were asked for.
    EXPECT_EQ(methods.back(), kOperations);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), kPortfolio), 2);
}

// Late on New Year's Eve in UTC is already the next day in Moscow: today's
// portfolio and the history run to that day.
TEST_F(BrokerSync, MoscowDayOfNowDatesPositionsAndHistory) {
    scenario();
    invest::api::ApiCall api = testing::broker_call(broker);
    // Moscow is three hours ahead of UTC, so 22:30 on 31 December is 01:30 on 1 January there. A
    // day taken from UTC would give 2024-12-31 in all three checks.
    ASSERT_TRUE(invest::sync::run(db, api, must(moment::parse("2024-12-31T22:30:00Z"))));
    EXPECT_EQ(query_text(db, "SELECT DISTINCT day FROM invest_position"), "2025-01-01");
    EXPECT_EQ(query_text(db, "SELECT MAX(day) FROM invest_history WHERE account = 'A'"), "2025-01-01");
    std::string last_asked;
    // The times share one fixed-width format, so the greatest text is also the latest time. The
    // window closes at the last second of the Moscow date, but is written in UTC.
    for (const std::string& body : bodies_of(kCandles))
        last_asked = std::max(last_asked, json::parse(body).at("to").get<std::string>());
    EXPECT_EQ(last_asked, "2025-01-01T23:59:59Z");
}

}  // namespace
}  // namespace korvelin
