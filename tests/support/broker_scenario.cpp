/*
 * Builds the broker's JSON answers and loads them into a FakeBroker. Small helpers shape single
 * operations, pages, instruments, quotations and candles, and the two script functions assemble
 * them into whole worlds. The first world gives each account one fixed page of operations; the
 * second hands over its operations as a list and answers instrument, coupon and candle requests by
 * uid.
 */
#include "support/broker_scenario.hpp"

namespace korvelin::testing {

using json = nlohmann::json;

// `type` and `state` come without their prefixes: "BUY" becomes OPERATION_TYPE_BUY. The payment is
// in whole roubles, its units a signed text and its nano 0, so "-1000" is money going out.
json broker_item(std::string id, std::string account, std::string type, std::string units, std::string uid,
                 int quantity, std::string state, std::string date) {
    json out = {{"id", std::move(id)},
                {"brokerAccountId", std::move(account)},
                {"date", std::move(date)},
                {"type", "OPERATION_TYPE_" + type},
                {"state", "OPERATION_STATE_" + state},
                {"payment", {{"currency", "rub"}, {"units", std::move(units)}, {"nano", 0}}},
                {"quantityDone", quantity}};
    // A cash movement such as INPUT belongs to no instrument; its key is left out rather than sent
    // empty.
    if (!uid.empty()) out["instrumentUid"] = std::move(uid);
    return out;
}

// An empty vector still gives an items array, and hasNext false tells the caller there is no
// further page to ask for.
std::string operations_page(const std::vector<json>& items) {
    return json{{"items", json(items)}, {"hasNext", false}}.dump();
}

// The text equals a compact dump() of the same object, keys in alphabetical order and no spaces.
// The uid is put in unescaped, so it has to be a plain word.
std::string instrument_by_uid(std::string_view uid) {
    return R"({"id":")" + std::string(uid) + R"(","idType":"INSTRUMENT_ID_TYPE_UID"})";
}

// Carries no nominal, maturity or coupon count; a test that needs them writes the bond out in
// full, as script_resume_world does for OLD.
json broker_instrument(std::string uid, std::string kind) {
    return {{"instrument",
             {{"uid", uid}, {"name", "Бумага " + uid}, {"instrumentType", std::move(kind)}, {"currency", "rub"}}}};
}

void script_two_accounts(FakeBroker& broker) {
    broker.script(kBrokerAccounts, {200, R"({"accounts":[
        {"id":"A","name":"Брокерский","type":"ACCOUNT_TYPE_TINKOFF","openedDate":"2021-03-10T00:00:00Z"},
        {"id":"B","name":"ИИС","type":"ACCOUNT_TYPE_TINKOFF_IIS","closedDate":"2023-01-10T00:00:00Z"}]})"});
    // The summary's seven new operations are these six and b1, so the cancelled a5 counts as well.
    broker.script_for_account(
        kBrokerOperations, "A",
        {200, operations_page({broker_item("a1", "A", "INPUT", "10000"), broker_item("a2", "A", "BUY", "-1000", "B1", 1),
                               broker_item("a3", "A", "COUPON", "30", "B1"), broker_item("a4", "A", "BROKER_FEE", "-1"),
                               broker_item("a5", "A", "BUY", "-100", "S1", 1, "CANCELED"),
                               broker_item("a6", "A", "BUY", "-200", "S2", 2)})});
    broker.script_for_account(kBrokerOperations, "B", {200, operations_page({broker_item("b1", "B", "INPUT", "500")})});
    broker.script(kBrokerPortfolio, {200, R"({"totalAmountPortfolio":{"currency":"rub","units":"9000"},"positions":[
        {"instrumentUid":"B1","instrumentType":"bond","quantity":{"units":"1"}},
        {"instrumentUid":"S2","instrumentType":"share","quantity":{"units":"2"}}]})"});
    // S1 is named by the cancelled buy alone and is not held, yet it has an answer too. The first
    // pair is spelled out to give the list its element type.
    for (const auto& [uid, kind] : {std::pair{"B1", "bond"}, {"S1", "share"}, {"S2", "share"}})
        broker.script(kBrokerInstrumentBy, instrument_by_uid(uid), {200, broker_instrument(uid, kind).dump()});
    broker.script(kBrokerBondBy, {200, broker_instrument("B1", "bond").dump()});
    broker.script(kBrokerCoupons, {200, "{}"});
    broker.script(kBrokerEvents, {200, "{}"});
    broker.script(kBrokerCandles, {200, "{}"});
}

namespace {

// The value is units plus nano billionths: "99" with 100'000'000 is 99.10.
json quotation(std::string units, std::int64_t nano = 0) { return {{"units", std::move(units)}, {"nano", nano}}; }

json candle(std::string time, json close) { return {{"time", std::move(time)}, {"close", std::move(close)}}; }

}  // namespace

void script_resume_world(FakeBroker& broker) {
    broker.script(kBrokerAccounts, {200, R"({"accounts":[
        {"id":"R","name":"Брокерский счёт","type":"ACCOUNT_TYPE_TINKOFF","openedDate":"2026-06-01T00:00:00Z"}]})"});
    // The buy of OLD is 4955 / 5 = 991 a bond, which is 99.10 % of its nominal of 1000 and agrees
    // with the candle below.
    broker.serve_operations("R", {broker_item("r1", "R", "INPUT", "100000", "", 0, "EXECUTED", "2026-06-01T07:00:00Z"),
                                  broker_item("r2", "R", "BUY", "-4955", "OLD", 5, "EXECUTED", "2026-07-05T07:00:00Z"),
                                  broker_item("r3", "R", "SELL", "4980", "OLD", 5, "EXECUTED", "2026-07-25T07:00:00Z"),
                                  broker_item("r4", "R", "BUY", "-25000", "SH", 10, "EXECUTED", "2026-09-01T07:00:00Z"),
                                  broker_item("r5", "R", "DIVIDEND", "300", "SH", 0, "EXECUTED", "2026-10-20T07:00:00Z")});
    // nlohmann::json reads a list made up of name and value pairs as an object and other lists as
    // an array, so the extra braces make positions an array of one.
    broker.script(kBrokerPortfolio, {200, json{{"totalAmountPortfolio", {{"currency", "rub"}, {"units", "101025"}}},
                                               {"positions", {{{"instrumentUid", "SH"},
                                                               {"instrumentType", "share"},
                                                               {"quantity", quotation("10")},
                                                               {"currentPrice", quotation("2600")}}}}}
                                              .dump()});
    const json old_bond = {{"instrument",
                            {{"uid", "OLD"},
                             {"name", "Облигация старая"},
                             {"instrumentType", "bond"},
                             {"currency", "rub"},
                             {"nominal", quotation("1000")},
                             {"maturityDate", "2030-07-01T00:00:00Z"},
                             {"couponQuantityPerYear", 2}}}};
    broker.script_for_instrument(kBrokerInstrumentBy, "OLD", {200, old_bond.dump()});
    broker.script_for_instrument(kBrokerBondBy, "OLD", {200, old_bond.dump()});
    broker.script_for_instrument(kBrokerInstrumentBy, "SH", {200, broker_instrument("SH", "share").dump()});
    // The coupon period of 182 days runs from 2026-06-02 to 2026-12-01, so OLD is bought and sold
    // inside it and no coupon falls due while it is held.
    broker.script_for_instrument(
        kBrokerCoupons, "OLD",
        {200, json{{"events", {{{"couponNumber", "1"}, {"couponDate", "2026-12-01T00:00:00Z"},
                                {"payOneBond", {{"currency", "rub"}, {"units", "40"}, {"nano", 0}}},
                                {"couponType", "COUPON_TYPE_FIX"}, {"couponPeriod", 182}}}}}
                  .dump()});
    broker.script(kBrokerEvents, {200, "{}"});
    // A bond's close is a percentage of the nominal, a share's is roubles: 99.10 here means 991,
    // while SH's 2550 is the price itself.
    broker.script_for_instrument(
        kBrokerCandles, "OLD",
        {200, json{{"candles", {candle("2026-07-06T07:00:00Z", quotation("99", 100'000'000))}}}.dump()});
    broker.script_for_instrument(kBrokerCandles, "SH",
                                 {200, json{{"candles", {candle("2026-09-02T07:00:00Z", quotation("2550"))}}}.dump()});
}

}  // namespace korvelin::testing
