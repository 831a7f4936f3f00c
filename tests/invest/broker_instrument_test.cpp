// Instruments and bonds as the broker describes them, read through the loopback fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/instrument_requests.hpp"
#include "support/days.hpp"
#include "store/invest_words.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using store::BondCoupon;
using store::BondEvent;
using store::InvestInstrument;
using testing::dec;
using testing::FakeBroker;
using testing::ymd;
namespace words = store::invest_words;

// Scripts broker answers by method name, in places also by the exact request body, and checks what
// the instrument and bond readers make of them. The instrument path asks GetInstrumentBy first and
// goes on to BondBy only for a bond, whose own nominal and maturity then win. The details path
// asks BondBy, then coupons, then redemption events, then call events, and returns either the
// whole set or an error. Results come in two layers: a failed Result is a refusal or an unreadable
// answer, while a success holding no value means there is no usable item. The field rules are
// checked by calling the readers directly on JSON, without a broker.
constexpr const char* kInstrumentBy = "InstrumentsService/GetInstrumentBy";
constexpr const char* kBondBy = "InstrumentsService/BondBy";
constexpr const char* kCoupons = "InstrumentsService/GetBondCoupons";
constexpr const char* kEvents = "InstrumentsService/GetBondEvents";
const std::string kUid = "uid-ofz";
// Request bodies are compared as whole strings, so the keys stand in alphabetical order, the order
// in which nlohmann::json writes an object. A new request field has to be added here at its sorted
// place.
const std::string kByUid = R"({"id":"uid-ofz","idType":"INSTRUMENT_ID_TYPE_UID"})";
// The range is fixed and does not depend on the bond's own dates: the maturity of 2041 used below
// falls well inside 2000 to 2100.
const std::string kCouponsBody =
    R"({"from":"2000-01-01T00:00:00Z","instrumentId":"uid-ofz","to":"2100-01-01T00:00:00Z"})";
// Same range as the coupons, with the event type added. Both event requests go to one method, so
// only this last key tells them apart.
const std::string kMtyBody =
    R"({"from":"2000-01-01T00:00:00Z","instrumentId":"uid-ofz","to":"2100-01-01T00:00:00Z","type":"EVENT_TYPE_MTY"})";
const std::string kCallBody =
    R"({"from":"2000-01-01T00:00:00Z","instrumentId":"uid-ofz","to":"2100-01-01T00:00:00Z","type":"EVENT_TYPE_CALL"})";
// Read as "no such instrument" only together with status 404 and only from GetInstrumentBy; the
// tests below change the status, the code and the description to show that each near miss stays an
// error.
const std::string kNotFound = R"({"code":5,"message":"Instrument not found","description":50002})";

std::string answer_of(json instrument) { return json{{"instrument", std::move(instrument)}}.dump(); }

// The same item serves as the answer to both requests, so a test changes just the fields in which
// the two should differ. The maturity is 21:00 UTC on 14 May, which is midnight in Moscow, so it
// reads as 15 May 2041. The currency is in lower case to show that the reader raises it.
json ofz(std::string kind = "bond") {
    return {{"uid", kUid},
            {"figi", "SU26238RMFS4"},
            {"ticker", "SU26238RMFS4"},
            {"classCode", "TQOB"},
            {"name", "ОФЗ 26238"},
            {"instrumentType", kind},
            {"currency", "rub"},
            {"nominal", {{"currency", "rub"}, {"units", "1000"}, {"nano", 0}}},
            {"maturityDate", "2041-05-14T21:00:00Z"}};
}

// Three outcomes come back: an error, a success with no instrument, and a success with one. That
// is why the tests first assert the Result and then the optional inside it before they dereference
// twice.
Result<std::optional<InvestInstrument>> instrument_from(FakeBroker& broker) {
    invest::api::ApiCall api = testing::broker_call(broker);
    return invest::api::get_instrument(api, kUid);
}

TEST(BrokerInstrumentRead, ABondTakesNominalAndMaturityFromItsBondAnswer) {
    FakeBroker broker;
    broker.script(kInstrumentBy, kByUid, {200, answer_of(ofz())});
    json bond = ofz();
    // With the date gone from the bond answer, the expected maturity is none although the first
    // answer had one. The bond's value replaces the earlier one even when it is empty; it is not a
    // fallback that fills gaps.
    bond.erase("maturityDate");
    bond["nominal"] = {{"currency", "rub"}, {"units", "700"}, {"nano", 0}};  // after an amortisation
    // A differing name shows that nothing but nominal and maturity is taken over: the result keeps
    // the name of the first answer.
    bond["name"] = "другое имя";
    broker.script(kBondBy, kByUid, {200, answer_of(bond)});
    auto read = instrument_from(broker);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_EQ(**read, (InvestInstrument{.uid = kUid,
                                        .figi = "SU26238RMFS4",
                                        .ticker = "SU26238RMFS4",
                                        .class_code = "TQOB",
                                        .name = "ОФЗ 26238",
                                        .kind = "bond",
                                        .currency = "RUB",
                                        .nominal = dec("700"),
                                        .maturity = std::nullopt}));
    EXPECT_EQ(testing::methods_asked(broker), (std::vector<std::string>{kInstrumentBy, kBondBy}));
    EXPECT_EQ(testing::bodies_sent(broker), (std::vector<std::string>{kByUid, kByUid}));
}

// An empty uid marks the bond answer as holding no bond, so its nominal of 1 must not reach the
// result. The 1000 and 15 May 2041 of the first answer stay, in contrast to the test above, where
// a usable bond answer without a date clears the maturity.
TEST(BrokerInstrumentRead, ABondAnswerWithoutUidLeavesTheInstrumentAsRead) {
    FakeBroker broker;
    broker.script(kInstrumentBy, {200, answer_of(ofz())});
    broker.script(kBondBy, {200, answer_of({{"uid", ""}, {"nominal", {{"units", "1"}}}})});
    auto read = instrument_from(broker);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->nominal, dec("1000"));
    EXPECT_EQ((*read)->maturity, ymd(2041, 5, 15));
    // Two hits prove that the bond was asked for and its answer set aside, rather than the second
    // request never being made.
    EXPECT_EQ(broker.hits().size(), 2u);
}

// The kind is compared exactly, case included, and is stored as it was sent. For the other kinds
// the nominal comes from the first answer, and a second request would show up in the list of
// methods.
TEST(BrokerInstrumentRead, OnlyTheKindBondAsksForTheBond) {
    for (const std::string kind : {"Bond", "BOND", "share", "etf", ""}) {
        FakeBroker broker;
        broker.script(kInstrumentBy, {200, answer_of(ofz(kind))});
        auto read = instrument_from(broker);
        ASSERT_TRUE(read) << kind << ": " << read.error();
        ASSERT_TRUE(*read) << kind;
        EXPECT_EQ((*read)->kind, kind);
        EXPECT_EQ((*read)->nominal, dec("1000"));
        EXPECT_EQ(testing::methods_asked(broker), std::vector<std::string>{kInstrumentBy}) << kind;
    }
}

TEST(BrokerInstrumentRead, FieldsDefaultsAndMaturityDays) {
    struct Case {
        json maturity;
        std::optional<Day> day;
    };
    // Days are taken at UTC+3: 21:00Z on 30 June is already 1 July in Moscow, while 23:59+03:00 is
    // 20:59Z and stays on 30 June. The start of 1970 stands for no date, and a date without a time
    // does not parse, so both give no day without failing the read.
    const std::vector<Case> cases = {
        {"2030-06-30T21:00:00Z", ymd(2030, 7, 1)},
        {"2030-06-30T23:59:00+03:00", ymd(2030, 6, 30)},
        {"1970-01-01T00:00:00Z", std::nullopt},
        {"2030-06-30", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        json item = {{"uid", "uid-x"}, {"instrumentType", "share"}, {"maturityDate", c.maturity}};
        auto read = testing::must(invest::api::read_instrument(json{{"instrument", item}}, kInstrumentBy));
        ASSERT_TRUE(read) << c.maturity.dump();
        EXPECT_EQ(read->maturity, c.day) << c.maturity.dump();
    }
    // A field of the wrong type counts as absent: the number 7 for figi and the null currency both
    // become empty text, and a missing nominal becomes none. Only the uid is needed for an
    // instrument to be returned.
    auto bare = testing::must(
        invest::api::read_instrument(json::parse(R"({"instrument":{"uid":"uid-x","figi":7,"currency":null}})"), kInstrumentBy));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (InvestInstrument{.uid = "uid-x", .figi = "", .ticker = "", .class_code = "", .name = "",
                                       .kind = "", .currency = "", .nominal = std::nullopt, .maturity = std::nullopt}));
    auto usd = testing::must(
        invest::api::read_instrument(json::parse(R"({"instrument":{"uid":"uid-x","currency":"usd"}})"), kInstrumentBy));
    ASSERT_TRUE(usd);
    EXPECT_EQ(usd->currency, "USD");
}

// An empty uid, a numeric uid, a missing uid, an item not wrapped in "instrument" and an empty
// object all mean no instrument, and none of them is an error. The first three say they are bonds,
// so the single method in the list shows that the uid is checked before the kind leads to a second
// request.
TEST(BrokerInstrumentRead, NoInstrumentWithoutUidAndNoBondAsked) {
    for (const std::string& body : {answer_of(json{{"uid", ""}, {"instrumentType", "bond"}}),
                                   answer_of(json{{"uid", 17}, {"instrumentType", "bond"}}),
                                   answer_of(json{{"instrumentType", "bond"}}), std::string(R"({"uid":"uid-ofz"})"),
                                   std::string("{}")}) {
        FakeBroker broker;
        broker.script(kInstrumentBy, {200, body});
        auto read = instrument_from(broker);
        ASSERT_TRUE(read) << body << ": " << read.error();
        EXPECT_EQ(*read, std::nullopt) << body;
        EXPECT_EQ(testing::methods_asked(broker), std::vector<std::string>{kInstrumentBy}) << body;
    }
}

TEST(BrokerInstrumentRead, AnUnknownInstrumentIsNoneButOtherRefusalsFail) {
    {
        FakeBroker broker;
        broker.script(kInstrumentBy, {404, kNotFound});
        auto read = instrument_from(broker);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, std::nullopt);
        EXPECT_EQ(testing::methods_asked(broker), std::vector<std::string>{kInstrumentBy});
    }
    struct Case {
        std::string label;
        std::string instrument_status_body;  // GetInstrumentBy's 404 body, or empty for a bond answer
        int status;
        std::string error;
    };
    // Each case misses the not-found pattern in its own way: another code with no description, the
    // right code with description 50001, and the right body under status 500. All must surface as
    // errors carrying the method, the status and the broker's message, since taking them for
    // "none" would hide a real refusal.
    const std::vector<Case> cases = {
        {"a 404 of another code", R"({"code":12,"message":"no such method"})", 404,
         "Т-Инвестиции: InstrumentsService/GetInstrumentBy: 404 no such method"},
        {"another description", R"({"code":5,"message":"Instrument not found","description":50001})", 404,
         "Т-Инвестиции: InstrumentsService/GetInstrumentBy: 404 Instrument not found"},
        {"not found with another status", kNotFound, 500,
         "Т-Инвестиции: InstrumentsService/GetInstrumentBy: 500 Instrument not found"},
    };
    for (const Case& c : cases) {
        FakeBroker broker;
        broker.script(kInstrumentBy, {c.status, c.instrument_status_body});
        auto read = instrument_from(broker);
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.error(), c.error) << c.label;
    }
    // The same refusal from the bond's own request fails: the instrument is known.
    FakeBroker broker;
    broker.script(kInstrumentBy, {200, answer_of(ofz())});
    broker.script(kBondBy, {404, kNotFound});
    auto read = instrument_from(broker);
    // GetInstrumentBy succeeded here, yet its fields are not returned on their own. A refused bond
    // request fails the whole read, unlike a bond answer with an empty uid, which leaves the
    // instrument as it was.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Т-Инвестиции: InstrumentsService/BondBy: 404 Instrument not found");
}

// A bond answer with every parameter the store keeps.
json full_bond() {
    // Some values are deliberately of another type than expected. The text "4" is read as the
    // count 4, but the text "true" for perpetualFlag is read as false, because a flag needs a JSON
    // boolean.
    return json::parse(R"({
        "uid":"uid-ofz","couponQuantityPerYear":"4","floatingCouponFlag":true,"amortizationFlag":false,
        "perpetualFlag":"true","subordinatedFlag":true,"callDate":"2027-05-31T21:00:00Z",
        "riskLevel":"RISK_LEVEL_MODERATE","sector":"government","forQualInvestorFlag":true,
        "nominal":{"currency":"rub","units":"1000","nano":0},"maturityDate":"2041-05-14T21:00:00Z",
        "ratings":[{"agencyName":"АКРА","ratingLevel":"AA","ratingDate":"2023-05-01T00:00:00Z"},
                   {"agencyName":"Эксперт РА","ratingLevel":"ruAA+","ratingDate":"2024-02-01T00:00:00Z"}]})");
}

// The last two arguments are easy to swap: mty answers the first events request and call the
// second. All four answers are tied to exact bodies, so a change in a request has to be matched in
// the constants above.
void script_bond(FakeBroker& broker, const json& bond, const json& coupons, const json& mty, const json& call) {
    broker.script(kBondBy, kByUid, {200, answer_of(bond)});
    broker.script(kCoupons, kCouponsBody, {200, json{{"events", coupons}}.dump()});
    broker.script(kEvents, kMtyBody, {200, json{{"events", mty}}.dump()});
    broker.script(kEvents, kCallBody, {200, json{{"events", call}}.dump()});
}

Result<std::optional<invest::api::BondDetails>> details_from(FakeBroker& broker) {
    invest::api::ApiCall api = testing::broker_call(broker);
    return invest::api::get_bond_details(api, kUid);
}

TEST(BrokerBondDetails, FourRequestsInOrderReadWhole) {
    FakeBroker broker;
    // Coupons 2, 1 and 5 survive, in the order sent and not sorted. The third item has no number
    // and the fourth has the 1970 date, so both are dropped. Missing parts get defaults: no
    // payment reads as 0 RUB, an empty currency as RUB, an unknown type as "прочий" and a null
    // period as 0. The payment of 35 units and 400000000 nano is 35.4.
    const json coupons = json::parse(R"([
        {"couponNumber":"2","couponDate":"2024-05-14T21:00:00Z","payOneBond":{"currency":"rub","units":"35","nano":400000000},
         "couponType":"COUPON_TYPE_FIX","couponPeriod":182},
        {"couponNumber":1,"couponDate":"2023-11-15T00:00:00+03:00","couponType":"FLOATING","couponPeriod":"91"},
        {"couponDate":"2024-11-14T21:00:00Z","payOneBond":{"units":"35"}},
        {"couponNumber":4,"couponDate":"1970-01-01T00:00:00Z"},
        {"couponNumber":5,"couponDate":"2025-11-14T21:00:00Z","payOneBond":{"currency":"","units":"1"},"couponType":"SOMETHING","couponPeriod":null}
    ])");
    // Two of the five events are kept. The second has no eventDate, so its payDate is used, 15 May
    // 2030 in Moscow; its zero payment and zero value become none, and its missing number 0. The
    // CPN type, the empty type and the item with nothing but a 1970 date are dropped.
    const json mty = json::parse(R"([
        {"eventType":"EVENT_TYPE_MTY","eventNumber":1,"eventDate":"2041-05-14T21:00:00Z",
         "payOneBond":{"currency":"rub","units":"1000"},"value":{"units":"100"},"note":"погашение"},
        {"eventType":"MTY","payDate":"2030-05-14T21:00:00Z","payOneBond":{"units":0,"nano":0},"value":{"units":"0"}},
        {"eventType":"EVENT_TYPE_CPN","eventDate":"2025-05-14T21:00:00Z"},
        {"eventType":"EVENT_TYPE_MTY","eventDate":"1970-01-01T00:00:00Z"},
        {"eventType":"","eventDate":"2025-05-14T21:00:00Z"}
    ])");
    // The 1970 eventDate counts as no date, so the payDate takes its place: 21:00Z on 31 May 2027
    // is 1 June in Moscow.
    const json call = json::parse(R"([
        {"eventType":"EVENT_TYPE_CALL","eventNumber":"2","eventDate":"1970-01-01T00:00:00Z","payDate":"2027-05-31T21:00:00Z"}
    ])");
    script_bond(broker, full_bond(), coupons, mty, call);
    auto read = details_from(broker);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    EXPECT_EQ(testing::methods_asked(broker), (std::vector<std::string>{kBondBy, kCoupons, kEvents, kEvents}));
    EXPECT_EQ(testing::bodies_sent(broker), (std::vector<std::string>{kByUid, kCouponsBody, kMtyBody, kCallBody}));

    EXPECT_EQ((*read)->info, (store::BondInfo{.uid = kUid,
                                              .coupons_per_year = 4,
                                              .floating = true,
                                              .amortization = false,
                                              .perpetual = false,
                                              .subordinated = true,
                                              .call_date = ymd(2027, 6, 1),
                                              .risk = "средний",
                                              .sector = "government",
                                              .rating = "Эксперт РА ruAA+",
                                              .qualified = true,
                                              .nominal = dec("1000"),
                                              .maturity = ymd(2041, 5, 15)}));
    const std::vector<BondCoupon> expected_coupons = {
        {kUid, 2, ymd(2024, 5, 15), dec("35.4"), "RUB", "фиксированный", 182},
        {kUid, 1, ymd(2023, 11, 15), dec("0"), "RUB", "плавающий", 91},
        {kUid, 5, ymd(2025, 11, 15), dec("1"), "RUB", "прочий", 0},
    };
    EXPECT_EQ((*read)->coupons, expected_coupons);
    // Redemption events come before call events because they follow the order of the requests, not
    // their dates: the call of 2027 stands after both redemptions.
    const std::vector<BondEvent> expected_events = {
        {kUid, "MTY", 1, ymd(2041, 5, 15), dec("1000"), dec("100"), "погашение"},
        {kUid, "MTY", 0, ymd(2030, 5, 15), std::nullopt, std::nullopt, ""},
        {kUid, "CALL", 2, ymd(2027, 6, 1), std::nullopt, std::nullopt, ""},
    };
    EXPECT_EQ((*read)->events, expected_events);
}

TEST(BrokerBondDetails, AnyFailureReturnsOnlyTheError) {
    for (const std::string& failing : {kCouponsBody, kMtyBody, kCallBody}) {
        FakeBroker broker;
        script_bond(broker, full_bond(), json::array(), json::array(), json::array());
        const std::string method = failing == kCouponsBody ? kCoupons : kEvents;
        // Scripted after the good answers of script_bond, for the same method and body, so this
        // one is served instead. The other requests still succeed, which makes the failing one the
        // sole cause of the error.
        broker.script(method, failing, {500, R"({"message":"internal"})"});
        auto read = details_from(broker);
        ASSERT_FALSE(read) << failing;
        EXPECT_EQ(read.error(), "Т-Инвестиции: " + method + ": 500 internal");
    }
    FakeBroker broker;
    broker.script(kBondBy, {403, R"({"message":"denied"})"});
    auto read = details_from(broker);
    ASSERT_FALSE(read);
    // A 403 gets a text of its own that tells the user to issue a new token. It carries the status
    // and the broker's message but not the method, unlike the 500 errors above.
    EXPECT_EQ(read.error(), "Т-Инвестиции: токен не подходит (403: denied) — выпустите новый токен «только чтение»");
}

// Without a uid there is no bond, so the coupon and event requests are not sent. The outcome is a
// success with no value, not an error.
TEST(BrokerBondDetails, NoBondWithoutUidAndNothingMoreAsked) {
    for (const std::string& body : {answer_of(json{{"uid", ""}}), std::string("{}")}) {
        FakeBroker broker;
        broker.script(kBondBy, {200, body});
        auto read = details_from(broker);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, std::nullopt);
        EXPECT_EQ(testing::methods_asked(broker), std::vector<std::string>{kBondBy}) << body;
    }
}

TEST(BrokerBondDetails, TheNewestRatingIsChosen) {
    struct Case {
        std::string label;
        json ratings;
        std::string rating;
    };
    // The latest date wins wherever it stands in the list, and among equal dates the last entry
    // wins. 20:00Z is 23:00 in Moscow, so all three entries of that case fall on 1 February. An
    // undated entry does not displace a dated one, and if none has a date the last is taken.
    // Agency and level are joined by a space only when both are there, so "ruA-" and "АКРА" come
    // out bare.
    const std::vector<Case> cases = {
        {"the later date", json::parse(R"([{"agencyName":"А","ratingLevel":"1","ratingDate":"2023-05-01T00:00:00Z"},
                                           {"agencyName":"Б","ratingLevel":"2","ratingDate":"2024-02-01T00:00:00Z"}])"),
         "Б 2"},
        {"the earlier date after", json::parse(R"([{"agencyName":"А","ratingLevel":"1","ratingDate":"2024-02-01T00:00:00Z"},
                                                   {"agencyName":"Б","ratingLevel":"2","ratingDate":"2023-05-01T00:00:00Z"}])"),
         "А 1"},
        {"equal dates: the last", json::parse(R"([{"agencyName":"А","ratingLevel":"1","ratingDate":"2024-02-01T00:00:00Z"},
                                                  {"agencyName":"Б","ratingLevel":"2","ratingDate":"2024-02-01T12:00:00Z"},
                                                  {"agencyName":"В","ratingLevel":"3","ratingDate":"2024-02-01T20:00:00Z"}])"),
         "В 3"},
        {"undated after dated", json::parse(R"([{"agencyName":"А","ratingLevel":"1","ratingDate":"2024-02-01T00:00:00Z"},
                                                {"agencyName":"Б","ratingLevel":"2"}])"),
         "А 1"},
        {"dated after undated", json::parse(R"([{"agencyName":"А","ratingLevel":"1"},
                                                {"agencyName":"Б","ratingLevel":"2","ratingDate":"1970-01-01T00:00:00Z"},
                                                {"agencyName":"В","ratingLevel":"3","ratingDate":"2020-01-01T00:00:00Z"}])"),
         "В 3"},
        {"all undated: the last", json::parse(R"([{"agencyName":"А","ratingLevel":"1"},{"agencyName":"Б","ratingLevel":"2"}])"),
         "Б 2"},
        {"an empty agency", json::parse(R"([{"agencyName":"","ratingLevel":"ruA-"}])"), "ruA-"},
        {"no level", json::parse(R"([{"agencyName":"АКРА"}])"), "АКРА"},
        {"neither", json::parse(R"([{"ratingDate":"2024-02-01T00:00:00Z"}])"), ""},
        {"no ratings", json::array(), ""},
        {"not a list", json::object({{"agencyName", "А"}}), ""},
        {"absent", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Checked twice, directly and through a whole bond, so that a bond with unusable ratings
        // is still shown to read successfully, with an empty rating.
        EXPECT_EQ(invest::api::read_rating(c.ratings), c.rating) << c.label;
        json bond = {{"uid", kUid}, {"ratings", c.ratings}};
        auto read = testing::must(invest::api::read_bond(json{{"instrument", bond}}));
        ASSERT_TRUE(read) << c.label;
        EXPECT_EQ(read->rating, c.rating) << c.label;
    }
}

TEST(BrokerBondDetails, WordTablesAndIntegers) {
    struct Risk {
        json level;
        std::string_view word;
    };
    // The RISK_LEVEL_ prefix may be missing, but the rest must match in upper case. What is not in
    // the table, including the bare prefix, a number and null, gives an empty word and not an
    // error.
    for (const Risk& r : std::vector<Risk>{{"RISK_LEVEL_LOW", words::kRiskLow},
                                           {"LOW", words::kRiskLow},
                                           {"RISK_LEVEL_MODERATE", words::kRiskModerate},
                                           {"MODERATE", words::kRiskModerate},
                                           {"RISK_LEVEL_HIGH", words::kRiskHigh},
                                           {"RISK_LEVEL_UNSPECIFIED", ""},
                                           {"moderate", ""},
                                           {"RISK_LEVEL_", ""},
                                           {2, ""},
                                           {nullptr, ""}}) {
        auto read = testing::must(invest::api::read_bond(json{{"instrument", {{"uid", kUid}, {"riskLevel", r.level}}}}));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->risk, r.word) << r.level.dump();
    }
    // The loop compares constants with constants and would pass if the wording changed, so the
    // literal text is pinned here.
    EXPECT_EQ(words::kRiskModerate, "средний");

    struct Kind {
        json type;
        std::string_view kind;
    };
    // An unknown coupon type maps to kCouponOther, where an unknown risk level maps to an empty
    // word.
    for (const Kind& k : std::vector<Kind>{{"COUPON_TYPE_FIX", words::kCouponFixed},
                                           {"FIX", words::kCouponFixed},
                                           {"COUPON_TYPE_CONSTANT", words::kCouponConstant},
                                           {"COUPON_TYPE_FLOATING", words::kCouponFloating},
                                           {"COUPON_TYPE_DISCOUNT", words::kCouponDiscount},
                                           {"COUPON_TYPE_MORTGAGE", words::kCouponMortgage},
                                           {"COUPON_TYPE_VARIABLE", words::kCouponVariable},
                                           {"COUPON_TYPE_UNSPECIFIED", words::kCouponOther},
                                           {"fix", words::kCouponOther},
                                           {"", words::kCouponOther},
                                           {nullptr, words::kCouponOther}}) {
        json item = {{"couponNumber", 1}, {"couponDate", "2024-05-14T21:00:00Z"}};
        // A null type leaves the key out altogether, so that row covers a coupon that came without
        // a type.
        if (!k.type.is_null()) item["couponType"] = k.type;
        auto read = testing::must(invest::api::read_coupon(kUid, item));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->kind, k.kind) << k.type.dump();
        EXPECT_EQ(read->currency, "RUB");
        EXPECT_EQ(read->pay, dec("0"));
    }
    EXPECT_EQ(words::kCouponFixed, "фиксированный");
    EXPECT_EQ(words::kCouponOther, "прочий");

    struct PerYear {
        json value;
        std::int64_t count;
    };
    // Digit text and number are equal here, and null means a count of 0. Fractions and empty text
    // are handled apart below, because they fail the whole bond.
    for (const PerYear& p : std::vector<PerYear>{{"4", 4}, {4, 4}, {nullptr, 0}}) {
        auto read = testing::must(
            invest::api::read_bond(json{{"instrument", {{"uid", kUid}, {"couponQuantityPerYear", p.value}}}}));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->coupons_per_year, p.count) << p.value.dump();
    }
    // A count that is there but no whole number is not taken for none.
    for (const json& value : {json(4.5), json("4.5"), json("")}) {
        auto read = invest::api::read_bond(json{{"instrument", {{"uid", kUid}, {"couponQuantityPerYear", value}}}});
        ASSERT_FALSE(read) << value.dump();
        EXPECT_EQ(read.error(), "Т-Инвестиции: ответ не разобран: InstrumentsService/BondBy");
    }

    for (const json type : {"EVENT_TYPE_MTY", "MTY", "EVENT_TYPE_CALL", "CALL"}) {
        auto read = testing::must(
            invest::api::read_bond_event(kUid, {{"eventType", type}, {"eventDate", "2030-05-14T21:00:00Z"}}));
        ASSERT_TRUE(read) << type.dump();
        // Accepts either word for all four spellings; which type gives which word is checked by
        // the expected events of the full read above.
        EXPECT_TRUE(read->kind == words::kRedemption || read->kind == words::kOffer);
    }
    // The date is valid in each of these, so the type alone is what makes the event disappear. The
    // match is exact: lower case and a trailing space are both refused.
    for (const json type : {"EVENT_TYPE_CPN", "mty", "EVENT_TYPE_", "", "EVENT_TYPE_MTY "})
        EXPECT_FALSE(testing::must(
            invest::api::read_bond_event(kUid, {{"eventType", type}, {"eventDate", "2030-05-14T21:00:00Z"}})))
            << type.dump();
    EXPECT_EQ(words::kRedemption, "MTY");
    EXPECT_EQ(words::kOffer, "CALL");
}

}  // namespace
}  // namespace korvelin
