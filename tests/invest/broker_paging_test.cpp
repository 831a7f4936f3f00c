// An answer that cannot be read ends the synchronisation with its method named, and
// what it would have cut short is stored by the next one: no page, coupon schedule,
// candle window or portfolio is lost to it.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/sync.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::broker_item;
using testing::FakeBroker;
using testing::must;
using testing::query_int;
using testing::query_text;

using testing::kBrokerAccounts;
using testing::kBrokerBondBy;
using testing::kBrokerCandles;
using testing::kBrokerCoupons;
using testing::kBrokerEvents;
using testing::kBrokerInstrumentBy;
using testing::kBrokerOperations;
using testing::kBrokerPortfolio;

// What the broker answers where an answer cannot be read.
const std::vector<std::string> kGarbage = {"", "<html>сбой</html>", "null", "[]", "{\"items\":[]} {}"};

// Tests compare this text for equality, so the wording and the method name must both match what
// the sync returns. The name shows which request ended the run.
std::string unread(std::string_view method) { return "Т-Инвестиции: ответ не разобран: " + std::string(method); }

// Runs the real synchronisation against a scripted broker. Tests that use fails_unread follow one
// pattern: a run that fails on a bad answer, then a second run on the same database with a good
// one, which must store everything.
struct BrokerPaging : ::testing::Test {
    testing::TempDir dir;
    // Declared after dir, so the connection is destroyed before the directory that holds its file.
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    // The clock is fixed because request bodies carry it. The next member is the same instant as
    // the operations request spells it, so the two must change together.
    const Moment now = must(moment::parse("2025-06-01T10:00:00Z"));
    const std::string to = "2025-06-01T10:00:00+00:00";

    // Grows by one for each fresh database, so no two cases share a file: case1.db, case2.db and
    // so on, beside the korvelin.db opened above.
    int databases = 0;

    // A database of its own for each case of a table.
    void fresh_database() {
        // The new file is opened before the old connection is replaced. Without a new file, rows
        // stored by the good run of one garbage value would spoil the zero count of the next.
        db = must(store::schema::open_rw(dir / ("case" + std::to_string(++databases) + ".db"), files::real_writer(),
                                         testing::write_key()));
    }

    // Works on the fixture's db, so calls in a row build on what the earlier ones stored, and all
    // of them run at the same moment.
    Result<invest::sync::SyncSummary> sync(FakeBroker& broker) {
        invest::api::ApiCall api = testing::broker_call(broker);
        return invest::sync::run(db, api, now);
    }

    // For one unreadable answer: on a fresh database, a run whose broker `script` sets up
    // with `garbage` fails naming `method`, and `count_sql` finds nothing of it stored.
    template <class Script>
    void fails_unread(const Script& script, const std::string& garbage, std::string_view method,
                      std::string_view count_sql) {
        // The database is replaced here and not afterwards: the caller's next sync has to meet
        // exactly what the failed run left behind.
        fresh_database();
        FakeBroker broker;
        script(broker, garbage);
        auto failed = sync(broker);
        // A failed ASSERT returns from this function only, which is why it must be void. It also
        // keeps error() from being read on a run that succeeded.
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), unread(method));
        EXPECT_EQ(query_int(db, count_sql), 0);
    }

    // Account P opened 2024-01-01; `items` served a page of 5 at a time.
    static void script_account(FakeBroker& broker, std::vector<json> items, std::string portfolio = "{}") {
        // These are the common answers. A test adds its own after this call, for single request
        // bodies or for further methods.
        broker.script(kBrokerAccounts, {200, R"({"accounts":[{"id":"P","name":"Счёт","openedDate":"2024-01-01T00:00:00Z"}]})"});
        broker.serve_operations("P", std::move(items), 5);
        broker.script(kBrokerPortfolio, {200, std::move(portfolio)});
        broker.script(kBrokerEvents, {200, "{}"});
        broker.script(kBrokerCandles, {200, "{}"});
    }
};

// Eleven inputs twenty days apart, newest on 2024-08-08.
std::vector<json> eleven_operations() {
    // The first item, p1, falls on 2024-01-10 and p11 two hundred days later, on 2024-07-28.
    // Served five at a time they make pages of 5, 5 and 1, so there is a page before and a page
    // after the one that is spoilt.
    std::vector<json> items;
    Day day = testing::ymd(2024, 1, 10);
    for (int i = 1; i <= 11; ++i, day = day::add_days(day, 20))
        items.push_back(broker_item(fmt::format("p{}", i), "P", "INPUT", "100", "", 0, "EXECUTED",
                                    fmt::format("{}T09:00:00Z", day::iso(day))));
    return items;
}

// The first page is read well before the second fails, so a count of zero shows that its five
// operations were held back too.
TEST_F(BrokerPaging, AnUnreadablePageStoresNoneOfTheAccountsRunAndTheNextRunStoresAll) {
    auto script = [&](FakeBroker& broker, const std::string& garbage) {
        script_account(broker, eleven_operations());
        // The second page, newest first: after the cursor the first page gave.
        broker.script(kBrokerOperations,
                      json{{"accountId", "P"}, {"cursor", "5"}, {"from", "2023-12-31T00:00:00+00:00"},
                           {"limit", 1000}, {"to", to}, {"withoutTrades", true}}
                          .dump(),
                      {200, garbage});
    };
    for (const std::string& garbage : kGarbage) {
        SCOPED_TRACE(garbage);
        fails_unread(script, garbage, kBrokerOperations, "SELECT COUNT(*) FROM invest_operation");
        FakeBroker broker;
        script_account(broker, eleven_operations());
        // Same database, new broker without the bad page. Eleven new operations mean that the
        // failed run left none behind to be taken for known.
        auto summary = sync(broker);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(summary->operations_new, 11u);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'P'"), 11);
    }
}

// B was bought and sold: no portfolio names it, so only a missing schedule brings it back.
TEST_F(BrokerPaging, AnUnreadableScheduleOfABondNoLongerHeldIsAskedAgain) {
    // One bond bought and one sold leave a quantity of zero.
    const std::vector<json> traded = {
        broker_item("b1", "P", "BUY", "-1000", "B", 1, "EXECUTED", "2025-01-10T09:00:00Z"),
        broker_item("b2", "P", "SELL", "1010", "B", 1, "EXECUTED", "2025-02-10T09:00:00Z")};
    const json bond = {{"instrument", {{"uid", "B"}, {"name", "Облигация"}, {"instrumentType", "bond"}}}};
    const std::string coupons = R"({"events":[{"couponNumber":"1","couponDate":"2025-07-01T00:00:00Z",
        "payOneBond":{"currency":"rub","units":"30"}}]})";
    // Serves both runs; only the schedule differs, so nothing else can explain the failure.
    auto script = [&](FakeBroker& broker, const std::string& schedule) {
        script_account(broker, traded);
        broker.script(kBrokerInstrumentBy, {200, bond.dump()});
        broker.script(kBrokerBondBy, {200, bond.dump()});
        broker.script(kBrokerCoupons, {200, schedule});
    };
    for (const std::string& garbage : kGarbage) {
        SCOPED_TRACE(garbage);
        // Counts the bond's own row, not its coupons: although the bond itself was answered
        // properly, it must not be stored without its schedule.
        fails_unread(script, garbage, kBrokerCoupons, "SELECT COUNT(*) FROM invest_bond");
        FakeBroker broker;
        script(broker, coupons);
        auto summary = sync(broker);
        ASSERT_TRUE(summary) << summary.error();
        // One bond loaded shows that the second run asked for B again.
        EXPECT_EQ(summary->bonds_loaded, 1u);
        EXPECT_EQ(query_text(db, "SELECT day || ' ' || pay FROM invest_coupon WHERE instrument = 'B'"), "2025-07-01 30");
    }
}

// Traded since 2024-01-10: two windows, 2024-01-03 to 2025-01-01 and 2025-01-02 on.
TEST_F(BrokerPaging, AnUnreadableCandleWindowLeavesNoGapAfterTheNextRun) {
    // Builds the request body for one window, from the first second of a day to the last of
    // another. The first window starts seven days before the trade and spans 365 days, both ends
    // counted; the second ends on the day of now. The parameter named to hides the fixture's
    // member.
    auto window = [](std::string from, std::string to) {
        return json{{"from", from + "T00:00:00Z"}, {"instrumentId", "S"}, {"interval", "CANDLE_INTERVAL_DAY"},
                    {"to", to + "T23:59:59Z"}}
            .dump();
    };
    // The extra braces around the candle make an array of one object; without them nlohmann would
    // build a plain object.
    auto closes_on = [](std::string day, std::string units) {
        return json{{"candles", {{{"time", day + "T07:00:00Z"}, {"close", {{"units", units}, {"nano", 0}}}}}}}.dump();
    };
    auto script = [&](FakeBroker& broker, const std::string& first_window) {
        script_account(broker, {broker_item("s1", "P", "BUY", "-100", "S", 1, "EXECUTED", "2024-01-10T09:00:00Z")});
        broker.script(kBrokerInstrumentBy, {200, testing::broker_instrument("S", "share").dump()});
        // The older window is the bad one. If the newer close were stored alone, a run continuing
        // from the latest stored day would never come back for 2024-02-01.
        broker.script(kBrokerCandles, window("2024-01-03", "2025-01-01"), {200, first_window});
        broker.script(kBrokerCandles, window("2025-01-02", "2025-06-01"), {200, closes_on("2025-03-03", "120")});
    };
    for (const std::string& garbage : kGarbage) {
        SCOPED_TRACE(garbage);
        fails_unread(script, garbage, kBrokerCandles, "SELECT COUNT(*) FROM invest_candle");
        FakeBroker broker;
        script(broker, closes_on("2024-02-01", "100"));
        ASSERT_TRUE(sync(broker));
        // The subquery sorts by day because group_concat joins rows in the order it receives them.
        EXPECT_EQ(query_text(db, "SELECT group_concat(day || ' ' || close, ', ') FROM "
                                 "(SELECT day, close FROM invest_candle WHERE instrument = 'S' ORDER BY day)"),
                  "2024-02-01 100, 2025-03-03 120");
    }
}

// Does not use fails_unread, which starts from an empty database where there would be nothing to
// replace.
TEST_F(BrokerPaging, AnUnreadablePortfolioReplacesNothing) {
    const std::string held = R"({"totalAmountPortfolio":{"currency":"rub","units":"900"},"positions":[
        {"instrumentUid":"S","instrumentType":"share","quantity":{"units":"3"}}]})";
    auto script = [&](FakeBroker& broker, const std::string& portfolio) {
        script_account(broker, {broker_item("s1", "P", "BUY", "-100", "S", 3, "EXECUTED", "2025-05-10T09:00:00Z")},
                       portfolio);
        broker.script(kBrokerInstrumentBy, {200, testing::broker_instrument("S", "share").dump()});
    };
    {
        // A good run first, to store the holding that the bad answers must leave alone.
        FakeBroker broker;
        script(broker, held);
        ASSERT_TRUE(sync(broker));
    }
    // Taken once, before the loop. All the garbage values run against this one database, so a
    // change made by any of them shows in the comparison.
    const std::vector<std::string> stored = testing::dump_tables(db, {"invest_position", "invest_value"});
    ASSERT_EQ(stored.size(), 2u);
    for (const std::string& garbage : kGarbage) {
        SCOPED_TRACE(garbage);
        FakeBroker broker;
        script(broker, garbage);
        auto failed = sync(broker);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), unread(kBrokerPortfolio));
        EXPECT_EQ(testing::dump_tables(db, {"invest_position", "invest_value"}), stored);
    }
}

}  // namespace
}  // namespace korvelin
