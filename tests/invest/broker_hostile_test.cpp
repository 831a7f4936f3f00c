// A broker that lies: a pager without end, values that cannot be read, sums no ledger
// can hold, the token sent back escaped, answers dense with values. Each ends the run
// with a clear text, stores nothing of the answer it came in, and shows no token.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/values.hpp"
#include "invest/sync.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::BrokerReply;
using testing::FakeBroker;
using testing::must;
using testing::query_int;

using testing::kBrokerAccounts;
using testing::kBrokerBondBy;
using testing::kBrokerCandles;
using testing::kBrokerCoupons;
using testing::kBrokerEvents;
using testing::kBrokerInstrumentBy;
using testing::kBrokerOperations;
using testing::kBrokerPortfolio;

std::string unread(std::string_view method) { return "Т-Инвестиции: ответ не разобран: " + std::string(method); }

// Long enough for a run that pages a thousand times on a loaded machine; a run that
// never ends is stopped by taking its broker away.
constexpr auto kRunGuard = std::chrono::seconds(240);

struct BrokerHostile : ::testing::Test {
    testing::TempDir dir;
    int databases = 0;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    const Moment now = must(moment::parse("2025-06-01T10:00:00Z"));

    void fresh_database() {
        db = must(store::schema::open_rw(dir / ("case" + std::to_string(++databases) + ".db"), files::real_writer(),
                                         testing::write_key()));
    }

    Result<invest::sync::SyncSummary> sync(FakeBroker& broker) {
        invest::api::ApiCall api = testing::broker_call(broker);
        return invest::sync::run(db, api, now);
    }

    // The run on its own thread: when it has not answered within the guard, the broker
    // goes away so that the run ends, and the test fails.
    std::optional<Result<invest::sync::SyncSummary>> sync_guarded(std::unique_ptr<FakeBroker>& broker) {
        auto answered = std::async(std::launch::async, [&] { return sync(*broker); });
        if (answered.wait_for(kRunGuard) != std::future_status::ready) {
            broker.reset();
            answered.wait();
            return std::nullopt;
        }
        return answered.get();
    }
};

// ---- a pager without end ----------------------------------------------------------

// A, then E whose every page has a next one, then C.
void script_endless(FakeBroker& broker, std::shared_ptr<std::atomic<int>> pages) {
    broker.script(kBrokerAccounts, {200, R"({"accounts":[
        {"id":"A","name":"Первый","openedDate":"2024-01-01T00:00:00Z","closedDate":"2024-12-01T00:00:00Z"},
        {"id":"E","name":"Бесконечный","openedDate":"2024-01-01T00:00:00Z","closedDate":"2024-12-01T00:00:00Z"},
        {"id":"C","name":"Последний","openedDate":"2024-01-01T00:00:00Z"}]})"});
    broker.script_for_account(
        kBrokerOperations, "A",
        {200, testing::operations_page({testing::broker_item("a1", "A", "INPUT", "100", "", 0, "EXECUTED",
                                                             "2024-02-01T09:00:00Z")})});
    broker.answer_with(kBrokerOperations, [pages](const std::string& body) {
        const json request = json::parse(body);
        if (request.value("accountId", "") != "E") return BrokerReply(404, R"({"message":"no such account"})");
        const int page = ++*pages;
        // A fresh cursor every time, and an operation on each page.
        json out = {{"items", {testing::broker_item(fmt::format("e{}", page), "E", "INPUT", "1", "", 0, "EXECUTED",
                                                    "2024-03-01T09:00:00Z")}},
                    {"hasNext", true},
                    {"nextCursor", fmt::format("cursor-{}", page)}};
        return BrokerReply(200, out.dump());
    });
    broker.script(kBrokerPortfolio, {200, "{}"});
    broker.script(kBrokerCandles, {200, "{}"});
}

int requests_for(const FakeBroker& broker, std::string_view account) {
    int count = 0;
    for (const testing::HttpHit& hit : broker.hits())
        if (hit.path == testing::broker_path(kBrokerOperations) &&
            json::parse(hit.body, nullptr, false).value("accountId", "") == account)
            ++count;
    return count;
}

TEST_F(BrokerHostile, AnEndlessPagerEndsTheRunAfterAThousandPagesAndTheNextRunAnswers) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto pages = std::make_shared<std::atomic<int>>(0);
        auto broker = std::make_unique<FakeBroker>();
        script_endless(*broker, pages);
        auto answer = sync_guarded(broker);
        ASSERT_TRUE(answer) << "the run did not end";
        ASSERT_FALSE(*answer);
        EXPECT_EQ(answer->error(), "Т-Инвестиции: операции счёта E не дочитаны: больше 1000 страниц");
        EXPECT_EQ(pages->load(), 1000);
        // Earlier accounts stored, this one's row without operations, later ones not asked.
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'A'"), 1);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account WHERE id = 'E'"), 1);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'E'"), 0);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account WHERE id = 'C'"), 0);
        EXPECT_EQ(requests_for(*broker, "C"), 0);
    }
}

// ---- the token sent back escaped --------------------------------------------------

// With a "/" of its own, so that a "\/" escape has something to escape.
const std::string kToken = "t.Hostile/Token_0123456789-key";

bool shows_token(const std::string& text) {
    std::string folded = text;
    std::string token = kToken;
    for (std::string* s : {&folded, &token})
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::tolower(c); });
    return folded.find(token) != std::string::npos;
}

// The token as a JSON text would carry it, each way a server may escape it.
std::vector<std::string> escaped_tokens() {
    std::string dotted = kToken;
    dotted.replace(dotted.find('.'), 1, "\\u002e");
    std::string slashed = kToken;
    slashed.replace(slashed.find('/'), 1, "\\/");
    std::string upper = kToken;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string every;
    for (unsigned char c : kToken) every += fmt::format("\\u{:04x}", c);
    std::string mixed = upper;
    mixed.replace(mixed.find('.'), 1, "\\u002E");
    mixed.replace(mixed.find('/'), 1, "\\/");
    return {dotted, slashed, upper, every, mixed};
}

TEST_F(BrokerHostile, AnEscapedOrUpperCasedTokenIsNeverShown) {
    for (const std::string& echoed : escaped_tokens()) {
        for (const auto& [status, key] : std::vector<std::pair<int, std::string>>{
                 {401, "message"}, {403, "description"}, {500, "message"}, {404, "description"}}) {
            SCOPED_TRACE(echoed + " " + std::to_string(status));
            FakeBroker broker;
            broker.script(kBrokerPortfolio,
                          {status, "{\"code\":16,\"" + key + "\":\"bad token: Bearer " + echoed + " (" + echoed + ")\"}"});
            invest::api::ApiCall api(SecretText(std::string(kToken)), broker.endpoint());
            Result<json> answer = api.call(kBrokerPortfolio, json{{"accountId", "1"}});
            ASSERT_FALSE(answer);
            EXPECT_FALSE(shows_token(answer.error())) << answer.error();
            EXPECT_NE(answer.error().find("bad token: Bearer *** (***)"), std::string::npos) << answer.error();
        }
        // An operation named by the token, without a date: the answer is refused before
        // anything is read of it, and the text names nothing.
        SCOPED_TRACE(echoed);
        FakeBroker broker;
        broker.script(kBrokerAccounts, {200, R"({"accounts":[{"id":"P","openedDate":"2024-01-01T00:00:00Z"}]})"});
        broker.script(kBrokerOperations, {200, "{\"items\":[{\"id\":\"" + echoed + "\"}]}"});
        invest::api::ApiCall api(SecretText(std::string(kToken)), broker.endpoint());
        auto answer = invest::sync::run(db, api, now);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), unread(kBrokerOperations));
    }
}

// ---- values that cannot be read, sums the ledger cannot hold ----------------------

// Account P: one BUY of bond B with a price and a commission, B held, its nominal, one
// coupon, one redemption and one close. Each case spoils one value of one answer.
struct World {
    json operation = {{"id", "op-1"},
                      {"brokerAccountId", "P"},
                      {"date", "2025-01-10T09:00:00Z"},
                      {"type", "OPERATION_TYPE_BUY"},
                      {"state", "OPERATION_STATE_EXECUTED"},
                      {"instrumentUid", "B"},
                      {"payment", {{"currency", "rub"}, {"units", "-1010"}, {"nano", -500000000}}},
                      {"price", {{"currency", "rub"}, {"units", "1000"}, {"nano", 0}}},
                      {"commission", {{"currency", "rub"}, {"units", "-10"}, {"nano", -500000000}}},
                      {"quantityDone", "1"}};
    json deposit = {{"id", "op-0"},
                    {"brokerAccountId", "P"},
                    {"date", "2025-01-09T09:00:00Z"},
                    {"type", "OPERATION_TYPE_INPUT"},
                    {"state", "OPERATION_STATE_EXECUTED"},
                    {"payment", {{"currency", "rub"}, {"units", "10000"}, {"nano", 0}}}};
    json position = {{"instrumentUid", "B"}, {"instrumentType", "bond"}, {"quantity", {{"units", "1"}, {"nano", 0}}}};
    json instrument = {{"uid", "B"}, {"name", "Облигация"}, {"instrumentType", "bond"}, {"currency", "rub"},
                       {"nominal", {{"currency", "rub"}, {"units", "1000"}}}};
    json coupon = {{"couponNumber", "1"}, {"couponDate", "2025-07-01T00:00:00Z"},
                   {"payOneBond", {{"currency", "rub"}, {"units", "30"}, {"nano", 0}}}};
    json event = {{"eventType", "EVENT_TYPE_MTY"}, {"eventNumber", 1}, {"eventDate", "2027-01-01T00:00:00Z"},
                  {"payOneBond", {{"currency", "rub"}, {"units", "1000"}}}};
    json candle = {{"time", "2025-01-10T00:00:00Z"}, {"close", {{"units", "99"}, {"nano", 500000000}}}};

    void script(FakeBroker& broker) const {
        broker.script(kBrokerAccounts, {200, R"({"accounts":[{"id":"P","openedDate":"2025-01-01T00:00:00Z"}]})"});
        broker.script(kBrokerOperations, {200, testing::operations_page({deposit, operation})});
        broker.script(kBrokerPortfolio, {200, json{{"positions", {position}}}.dump()});
        broker.script(kBrokerInstrumentBy, {200, json{{"instrument", instrument}}.dump()});
        broker.script(kBrokerBondBy, {200, json{{"instrument", instrument}}.dump()});
        broker.script(kBrokerCoupons, {200, json{{"events", {coupon}}}.dump()});
        broker.script(kBrokerEvents, {200, json{{"events", {event}}}.dump()});
        broker.script(kBrokerCandles, {200, json{{"candles", {candle}}}.dump()});
    }
};

// Where a spoilt value goes, the answer that must fail and what must stay unstored.
struct Place {
    const char* name;
    std::function<json&(World&)> value;
    const char* method;
    const char* unstored;
};

// The world's sync fails on the answer named, and nothing of that answer is stored.
void expect_refused(BrokerHostile& test, World& world, std::string_view method, const char* unstored) {
    FakeBroker broker;
    world.script(broker);
    auto failed = test.sync(broker);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), unread(method));
    EXPECT_EQ(query_int(test.db, unstored), 0);
}

const std::vector<Place>& quotation_places() {
    static const std::vector<Place> places = {
        {"payment", [](World& w) -> json& { return w.operation["payment"]; }, kBrokerOperations,
         "SELECT COUNT(*) FROM invest_operation"},
        {"price", [](World& w) -> json& { return w.operation["price"]; }, kBrokerOperations,
         "SELECT COUNT(*) FROM invest_operation"},
        {"commission", [](World& w) -> json& { return w.operation["commission"]; }, kBrokerOperations,
         "SELECT COUNT(*) FROM invest_operation"},
        {"position quantity", [](World& w) -> json& { return w.position["quantity"]; }, kBrokerPortfolio,
         "SELECT COUNT(*) FROM invest_position"},
        {"coupon pay", [](World& w) -> json& { return w.coupon["payOneBond"]; }, kBrokerCoupons,
         "SELECT COUNT(*) FROM invest_coupon"},
        {"redemption pay", [](World& w) -> json& { return w.event["payOneBond"]; }, kBrokerEvents,
         "SELECT COUNT(*) FROM invest_event"},
        {"nominal", [](World& w) -> json& { return w.instrument["nominal"]; }, kBrokerInstrumentBy,
         "SELECT COUNT(*) FROM invest_instrument"},
        {"close", [](World& w) -> json& { return w.candle["close"]; }, kBrokerCandles,
         "SELECT COUNT(*) FROM invest_candle"},
    };
    return places;
}

// What no reader can take for a number.
const std::vector<json>& unreadable_forms() {
    static const std::vector<json> forms = {"x",   json::array(), json::object(), true, "NaN", "12345678901234567890",
                                            json::parse("12345678901234567890"), 1.5};
    return forms;
}

TEST_F(BrokerHostile, AnUnreadableAmountFailsItsAnswerAndNothingOfItIsStored) {
    {
        // Unspoilt, the world stores something at every place.
        FakeBroker broker;
        World().script(broker);
        auto summary = sync(broker);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(summary->operations_new, 2u);
        EXPECT_EQ(summary->position_count, 1u);
        EXPECT_EQ(summary->bonds_loaded, 1u);
        for (const Place& place : quotation_places()) EXPECT_GT(query_int(db, place.unstored), 0) << place.name;
    }
    for (const Place& place : quotation_places()) {
        // One database a place: a failed run stores nothing of what is counted.
        fresh_database();
        for (const json& form : unreadable_forms()) {
            for (const char* part : {"units", "nano", ""}) {
                World world;
                json& value = place.value(world);
                if (*part) {
                    value[part] = form;
                } else if (form.is_object()) {
                    continue;  // an empty quotation is zero
                } else {
                    value = form;
                }
                SCOPED_TRACE(fmt::format("{} {} {}", place.name, part, form.dump()));
                expect_refused(*this, world, place.method, place.unstored);
            }
        }
    }
}

// The integers: an operation's quantity, a coupon's number and period, a bond's coupons
// a year, a redemption's number.
TEST_F(BrokerHostile, AnUnreadableCountFailsItsAnswerAndNothingOfItIsStored) {
    const std::vector<Place> places = {
        {"quantity", [](World& w) -> json& { return w.operation["quantityDone"]; }, kBrokerOperations,
         "SELECT COUNT(*) FROM invest_operation"},
        {"quantity asked", [](World& w) -> json& { return w.operation["quantity"]; }, kBrokerOperations,
         "SELECT COUNT(*) FROM invest_operation"},
        {"coupon number", [](World& w) -> json& { return w.coupon["couponNumber"]; }, kBrokerCoupons,
         "SELECT COUNT(*) FROM invest_coupon"},
        {"coupon period", [](World& w) -> json& { return w.coupon["couponPeriod"]; }, kBrokerCoupons,
         "SELECT COUNT(*) FROM invest_coupon"},
        {"coupons a year", [](World& w) -> json& { return w.instrument["couponQuantityPerYear"]; }, kBrokerBondBy,
         "SELECT COUNT(*) FROM invest_bond"},
        {"event number", [](World& w) -> json& { return w.event["eventNumber"]; }, kBrokerEvents,
         "SELECT COUNT(*) FROM invest_event"},
    };
    for (const Place& place : places) {
        fresh_database();
        for (const json& form : unreadable_forms()) {
            World world;
            place.value(world) = form;
            SCOPED_TRACE(fmt::format("{} {}", place.name, form.dump()));
            expect_refused(*this, world, place.method, place.unstored);
        }
    }
}

// Past a signed 64-bit count of kopecks: no ledger can post it.
TEST_F(BrokerHostile, ASumTooLargeForKopecksFailsItsPage) {
    auto money = [](std::string units, std::int64_t nano) {
        return json{{"currency", "rub"}, {"units", std::move(units)}, {"nano", nano}};
    };
    for (const char* key : {"payment", "price", "commission"}) {
        for (const json& sum : {money("9223372036854775807", 999999999), money("92233720368547758", 80000000),
                                money("-92233720368547758", -90000000)}) {
            SCOPED_TRACE(fmt::format("{} {}", key, sum.dump()));
            World world;
            world.operation[key] = sum;
            fresh_database();
            expect_refused(*this, world, kBrokerOperations, "SELECT COUNT(*) FROM invest_operation");
        }
    }
    // The largest sum a ledger holds is read, and stored while nothing else of its
    // account posts (the deposit was cancelled).
    World world;
    world.operation["payment"] = money("92233720368547758", 70000000);
    world.deposit["state"] = "OPERATION_STATE_CANCELED";
    fresh_database();
    FakeBroker broker;
    world.script(broker);
    auto summary = sync(broker);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_TRUE(summary->refused_accounts.empty());
    EXPECT_EQ(testing::query_text(db, "SELECT payment FROM invest_operation WHERE id = 'op-1'"),
              "92233720368547758.07");

    // Beside an executed deposit the account's sum is past the range: the account is
    // refused whole, nothing of it stored.
    world.deposit["state"] = "OPERATION_STATE_EXECUTED";
    fresh_database();
    FakeBroker honest_deposit;
    world.script(honest_deposit);
    auto refused = sync(honest_deposit);
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(refused->refused_accounts, std::vector<std::string>{"P"});
    EXPECT_EQ(invest::sync::refusal(*refused),
              "Т-Инвестиции: ответ не разобран: сумма операций счёта P слишком большая");
    EXPECT_EQ(testing::query_int(db, "SELECT COUNT(*) FROM invest_operation"), 0);
    EXPECT_EQ(testing::query_int(db, "SELECT COUNT(*) FROM invest_account"), 0);
}

// A nano is a fraction: past a whole unit it is no quotation at all.
TEST_F(BrokerHostile, ANanoPastAWholeUnitFailsItsAnswer) {
    for (const Place& place : quotation_places()) {
        fresh_database();
        for (const json& nano : {json(5000000000), json("5000000000"), json(INT64_MAX), json(-1000000000)}) {
            World world;
            json& value = place.value(world);
            value["nano"] = nano;
            SCOPED_TRACE(fmt::format("{} nano {}", place.name, nano.dump()));
            expect_refused(*this, world, place.method, place.unstored);
        }
    }
    struct Read {
        json quotation;
        const char* value;  // none: unreadable
    };
    for (const Read& r : std::vector<Read>{{{{"units", 0}, {"nano", -500000000}}, "-0.5"},
                                           {{{"units", 1}, {"nano", -500000000}}, "0.5"},
                                           {{{"units", "-1"}, {"nano", 999999999}}, "-0.000000001"},
                                           {{{"nano", -999999999}}, "-0.999999999"},
                                           {{{"nano", 1000000000}}, nullptr},
                                           {{{"units", 0}, {"nano", "-1000000000"}}, nullptr}}) {
        SCOPED_TRACE(r.quotation.dump());
        auto read = invest::api::quotation_to_decimal(r.quotation);
        if (!r.value) {
            EXPECT_TRUE(read.unreadable());
            continue;
        }
        ASSERT_EQ(read.found, invest::api::Found::value);
        EXPECT_EQ(read.value.to_string(), r.value);
    }
    // The largest nano is read, and posted.
    World world;
    world.deposit["payment"]["nano"] = 999999999;
    FakeBroker broker;
    world.script(broker);
    fresh_database();
    auto summary = sync(broker);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(testing::query_text(db, "SELECT payment FROM invest_operation WHERE id = 'op-0'"), "10000.999999999");
}

// The counts of an operation: each within a trillion, what is left no more than what was
// asked, and no trade worth more than a ledger can post.
TEST_F(BrokerHostile, AnOperationCountPastReasonFailsItsPage) {
    struct Spoilt {
        const char* name;
        std::function<void(json&)> spoil;
    };
    const std::vector<Spoilt> refused = {
        {"left past asked", [](json& op) { op["quantityDone"] = 0, op["quantity"] = 10, op["quantityRest"] = 11; }},
        {"done -5", [](json& op) { op["quantityDone"] = -5; }},
        {"done \"-5\"", [](json& op) { op["quantityDone"] = "-5"; }},
        {"asked 10^12+1", [](json& op) { op.erase("quantityDone"), op["quantity"] = 1000000000001; }},
        {"done 10^12+1", [](json& op) { op["quantityDone"] = "1000000000001"; }},
        {"left 10^12+1", [](json& op) { op["quantity"] = 10, op["quantityRest"] = 1000000000001; }},
        {"asked -1", [](json& op) { op["quantityDone"] = 0, op["quantity"] = -1, op["quantityRest"] = -2; }},
        {"done INT64_MAX", [](json& op) { op["quantityDone"] = INT64_MAX; }},
        // 10^12 bonds at 100,000 ₽: 10^17 ₽, past a signed 64-bit count of kopecks.
        {"trade past the ledger",
         [](json& op) { op["quantityDone"] = 1000000000000, op["price"]["units"] = "100000"; }},
    };
    for (const Spoilt& s : refused) {
        SCOPED_TRACE(s.name);
        World world;
        s.spoil(world.operation);
        fresh_database();
        expect_refused(*this, world, kBrokerOperations, "SELECT COUNT(*) FROM invest_operation");
    }
    struct Kept {
        const char* name;
        std::function<void(json&)> set;
        std::int64_t quantity;
    };
    const std::vector<Kept> kept = {
        {"a trillion at 1,000 ₽", [](json& op) { op["quantityDone"] = 1000000000000; }, 1000000000000},
        {"all of it left", [](json& op) { op["quantityDone"] = 0, op["quantity"] = 10, op["quantityRest"] = 10; }, 0},
        {"asked a trillion, none left",
         [](json& op) { op.erase("quantityDone"), op["quantity"] = "1000000000000", op["quantityRest"] = 0; },
         1000000000000},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        World world;
        k.set(world.operation);
        fresh_database();
        FakeBroker broker;
        world.script(broker);
        auto summary = sync(broker);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(query_int(db, "SELECT quantity FROM invest_operation WHERE id = 'op-1'"), k.quantity);
    }
}

// A bond's counts past reason read as unreadable fields do: a coupon without a number is
// skipped, a period, a yearly count or an event number is 0.
TEST_F(BrokerHostile, ABondCountPastReasonReadsAsNone) {
    struct Case {
        const char* name;
        std::function<void(World&)> set;
        const char* sql;
        std::int64_t stored;
    };
    const std::vector<Case> cases = {
        {"coupon number -5", [](World& w) { w.coupon["couponNumber"] = -5; }, "SELECT COUNT(*) FROM invest_coupon", 0},
        {"coupon number 0", [](World& w) { w.coupon["couponNumber"] = "0"; }, "SELECT COUNT(*) FROM invest_coupon", 0},
        {"coupon number 100001", [](World& w) { w.coupon["couponNumber"] = 100001; },
         "SELECT COUNT(*) FROM invest_coupon", 0},
        {"coupon number 100000", [](World& w) { w.coupon["couponNumber"] = 100000; },
         "SELECT number FROM invest_coupon", 100000},
        {"coupon period -1", [](World& w) { w.coupon["couponPeriod"] = -1; }, "SELECT period FROM invest_coupon", 0},
        {"coupon period 36601", [](World& w) { w.coupon["couponPeriod"] = "36601"; },
         "SELECT period FROM invest_coupon", 0},
        {"coupon period 36600", [](World& w) { w.coupon["couponPeriod"] = 36600; },
         "SELECT period FROM invest_coupon", 36600},
        {"coupons a year 366", [](World& w) { w.instrument["couponQuantityPerYear"] = 366; },
         "SELECT coupons_per_year FROM invest_bond", 0},
        {"coupons a year -2", [](World& w) { w.instrument["couponQuantityPerYear"] = "-2"; },
         "SELECT coupons_per_year FROM invest_bond", 0},
        {"coupons a year 365", [](World& w) { w.instrument["couponQuantityPerYear"] = 365; },
         "SELECT coupons_per_year FROM invest_bond", 365},
        {"event number 100001", [](World& w) { w.event["eventNumber"] = 100001; }, "SELECT number FROM invest_event",
         0},
        {"event number -1", [](World& w) { w.event["eventNumber"] = -1; }, "SELECT number FROM invest_event", 0},
        {"event number INT64_MAX", [](World& w) { w.event["eventNumber"] = INT64_MAX; },
         "SELECT number FROM invest_event", 0},
        {"event number 100000", [](World& w) { w.event["eventNumber"] = "100000"; }, "SELECT number FROM invest_event",
         100000},
        {"event number 0", [](World& w) { w.event["eventNumber"] = 0; }, "SELECT number FROM invest_event", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.set(world);
        fresh_database();
        FakeBroker broker;
        world.script(broker);
        auto summary = sync(broker);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(summary->bonds_loaded, 1u);
        EXPECT_EQ(query_int(db, c.sql), c.stored);
    }
}

// ---- an operation of another account ----------------------------------------------

TEST_F(BrokerHostile, AnOperationOfAnotherAccountFailsItsPageBeforeAnythingIsWritten) {
    for (const json& account : {json("ZZZ"), json(""), json(), json(5), json("p")}) {
        SCOPED_TRACE(account.dump());
        World world;
        if (account.is_null()) {
            world.deposit.erase("brokerAccountId");
        } else {
            world.deposit["brokerAccountId"] = account;
        }
        fresh_database();
        expect_refused(*this, world, kBrokerOperations, "SELECT COUNT(*) FROM invest_operation");
    }
    // On a later page: the pages before it are not stored either.
    World world;
    fresh_database();
    FakeBroker broker;
    world.script(broker);
    broker.answer_with(kBrokerOperations, [&world](const std::string& body) {
        if (!json::parse(body).contains("cursor"))
            return BrokerReply(200, json{{"items", {world.deposit}}, {"hasNext", true}, {"nextCursor", "2"}}.dump());
        json foreign = world.operation;
        foreign["brokerAccountId"] = "ZZZ";
        return BrokerReply(200, testing::operations_page({foreign}));
    });
    auto failed = sync(broker);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), unread(kBrokerOperations));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 0);
}

// ---- a cursor that grows ------------------------------------------------------------

TEST_F(BrokerHostile, ACursorPastFourKibibytesFailsItsPage) {
    for (const auto& [length, read] : std::vector<std::pair<std::size_t, bool>>{{4096, true}, {4097, false}}) {
        SCOPED_TRACE(length);
        fresh_database();
        FakeBroker broker;
        broker.script(kBrokerAccounts, {200, R"({"accounts":[
            {"id":"A","openedDate":"2024-01-01T00:00:00Z","closedDate":"2024-12-01T00:00:00Z"}]})"});
        const std::string cursor(length, 'c');
        broker.answer_with(kBrokerOperations, [cursor](const std::string& body) {
            const json request = json::parse(body);
            const json first =
                testing::broker_item("a1", "A", "INPUT", "100", "", 0, "EXECUTED", "2024-02-01T09:00:00Z");
            const json second =
                testing::broker_item("a2", "A", "INPUT", "200", "", 0, "EXECUTED", "2024-02-02T09:00:00Z");
            if (!request.contains("cursor"))
                return BrokerReply(200, json{{"items", {first}}, {"hasNext", true}, {"nextCursor", cursor}}.dump());
            if (request["cursor"] != cursor) return BrokerReply(400, R"({"message":"bad cursor"})");
            return BrokerReply(200, testing::operations_page({second}));
        });
        auto answer = sync(broker);
        if (read) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(answer->operations_new, 2u);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), unread(kBrokerOperations));
            EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 0);
            EXPECT_EQ(requests_for(broker, "A"), 1);
        }
    }
}

// ---- the token inside an id or a name ---------------------------------------------

// Any file of the test's folder (the databases and their journals) holding the token.
bool stored_token(const testing::TempDir& dir) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (shows_token(std::string(std::istreambuf_iterator<char>(in), {}))) return true;
    }
    return false;
}

TEST_F(BrokerHostile, TheTokenEscapedInAnIdOrANameRefusesTheAnswer) {
    struct Case {
        std::string name;
        std::function<void(FakeBroker&, const std::string& echoed)> script;
        const char* method;
    };
    const std::string closed = R"("openedDate":"2024-01-01T00:00:00Z","closedDate":"2024-12-01T00:00:00Z")";
    auto plain_page = [](FakeBroker& broker) {
        broker.script(kBrokerOperations,
                      {200, testing::operations_page({testing::broker_item("a1", "A", "INPUT", "100", "", 0,
                                                                           "EXECUTED", "2024-02-01T09:00:00Z")})});
    };
    std::vector<Case> cases;
    for (const std::string& echoed : escaped_tokens()) {
        cases.push_back({"account name " + echoed,
                         [&](FakeBroker& broker, const std::string& token) {
                             broker.script(kBrokerAccounts, {200, "{\"accounts\":[{\"id\":\"A\",\"name\":\"Счёт " +
                                                                      token + "\"," + closed + "}]}"});
                             plain_page(broker);
                         },
                         kBrokerAccounts});
        cases.push_back({"operation name " + echoed,
                         [&](FakeBroker& broker, const std::string& token) {
                             broker.script(kBrokerAccounts,
                                           {200, "{\"accounts\":[{\"id\":\"A\"," + closed + "}]}"});
                             json item = testing::broker_item("a1", "A", "INPUT", "100", "", 0, "EXECUTED",
                                                              "2024-02-01T09:00:00Z");
                             item["name"] = "@@";
                             std::string page = testing::operations_page({item});
                             page.replace(page.find("@@"), 2, token);
                             broker.script(kBrokerOperations, {200, page});
                         },
                         kBrokerOperations});
    }
    // The id of an account whose operations never end: the run must not page on under it.
    cases.push_back({"account id",
                     [&](FakeBroker& broker, const std::string& token) {
                         broker.script(kBrokerAccounts,
                                       {200, "{\"accounts\":[{\"id\":\"" + token + "\"," + closed + "}]}"});
                         auto pages = std::make_shared<std::atomic<int>>(0);
                         broker.answer_with(kBrokerOperations, [pages](const std::string&) {
                             const int page = ++*pages;
                             json out = {{"items", json::array()},
                                         {"hasNext", true},
                                         {"nextCursor", fmt::format("cursor-{}", page)}};
                             return BrokerReply(200, out.dump());
                         });
                     },
                     kBrokerAccounts});
    const std::vector<std::string> forms = escaped_tokens();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each name case with its own escape; the id with every character escaped.
        const std::string& echoed = c.name == "account id" ? forms[3] : forms[i / 2];
        SCOPED_TRACE(c.name);
        fresh_database();
        auto broker = std::make_unique<FakeBroker>();
        c.script(*broker, echoed);
        invest::api::ApiCall api(SecretText(std::string(kToken)), broker->endpoint());
        auto answered = std::async(std::launch::async, [&] { return invest::sync::run(db, api, now); });
        if (answered.wait_for(kRunGuard) != std::future_status::ready) {
            broker.reset();
            answered.wait();
            FAIL() << "the run did not end";
        }
        auto answer = answered.get();
        const std::string said = answer ? "a run that succeeded" : answer.error();
        EXPECT_EQ(said, unread(c.method));
        EXPECT_FALSE(shows_token(said)) << said;
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 0);
        EXPECT_FALSE(stored_token(dir));
    }
}

// ---- answers dense with values ----------------------------------------------------

// {"accounts":[0,0,…]}: the object, the array and `zeros` more values.
std::string dense_accounts(std::size_t zeros) {
    std::string body = R"({"accounts":[)";
    body.reserve(body.size() + zeros * 2 + 2);
    for (std::size_t i = 0; i < zeros; ++i) body += i ? ",0" : "0";
    return body + "]}";
}

TEST_F(BrokerHostile, AnAnswerOfMoreThanAMillionValuesIsNotRead) {
    for (const auto& [zeros, read] : std::vector<std::pair<std::size_t, bool>>{{999'998, true}, {999'999, false}}) {
        SCOPED_TRACE(zeros);
        FakeBroker broker;
        broker.script(kBrokerAccounts, {200, dense_accounts(zeros)});
        invest::api::ApiCall api = testing::broker_call(broker);
        Result<json> answer = api.call(kBrokerAccounts, json::object());
        if (read) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(answer->at("accounts").size(), zeros);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), unread(kBrokerAccounts));
        }
    }
    // Also when the answer is a refusal.
    FakeBroker broker;
    std::string refusal = dense_accounts(999'999);
    refusal.insert(1, R"("message":"x",)");
    broker.script(kBrokerAccounts, {500, refusal});
    invest::api::ApiCall api = testing::broker_call(broker);
    Result<json> answer = api.call(kBrokerAccounts, json::object());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), unread(kBrokerAccounts));
}

}  // namespace
}  // namespace korvelin
