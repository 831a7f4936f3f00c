// Operations of a broker account, read page by page through the loopback fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "base/moment.hpp"
#include "broker_requests.hpp"
#include "invest/account_requests.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using store::InvestOperation;
using testing::dec;
using testing::FakeBroker;
using testing::ymd;

// Reads broker operations page by page and checks both the fields of an operation and the rules
// for going on to the next page. Single answers go straight to read_operations_page, while the
// paging tests run get_operations against a fake that is scripted per exact request body. The
// cursor of one answer must therefore turn up in the body of the next request. Pages add up in
// order into one list, and an operation without a date or a refused page fails the whole read,
// with nothing of the earlier pages returned.
constexpr const char* kOperations = "OperationsService/GetOperationsByCursor";
const std::string kAccount = "2000000001";

Moment instant(std::string_view text) { return testing::must(moment::parse(text)); }

const Moment kFrom = instant("2021-03-09T00:00:00Z");
// Given with a Moscow offset and a short fraction on purpose: 17:03:11.25+03:00 has to appear in
// the request as 14:03:11.250+00:00, in UTC and with three fraction digits.
const Moment kTo = instant("2024-05-20T17:03:11.25+03:00");

// The exact body of the request for the page after `cursor`.
std::string page_body(const std::optional<std::string>& cursor) {
    // The first request has no cursor key at all, not an empty one. When present, the key stands
    // between accountId and from, because the keys are in alphabetical order and the body is
    // compared as a whole string.
    return R"({"accountId":"2000000001",)" + (cursor ? R"("cursor":")" + *cursor + R"(",)" : std::string()) +
           R"("from":"2021-03-09T00:00:00+00:00","limit":1000,"to":"2024-05-20T14:03:11.250+00:00","withoutTrades":true})";
}

json op_item(const std::string& id, const std::string& date = "2024-03-01T09:15:00Z") {
    return {{"id", id},
            {"brokerAccountId", kAccount},
            {"date", date},
            {"type", "OPERATION_TYPE_INPUT"},
            {"state", "OPERATION_STATE_EXECUTED"}};
}

// Both paging values are plain JSON so that tests can send wrong types, such as the text "true" or
// the number 3. A null cursor leaves the key out instead of sending null.
std::string page(const std::vector<json>& items, const json& has_next, const json& next_cursor) {
    json answer = {{"items", items}, {"hasNext", has_next}};
    if (!next_cursor.is_null()) answer["nextCursor"] = next_cursor;
    return answer.dump();
}

std::vector<std::string> ids(const std::vector<InvestOperation>& ops) {
    std::vector<std::string> out;
    for (const InvestOperation& op : ops) out.push_back(op.id);
    return out;
}

TEST(BrokerOperationsPaging, ReadsEveryFieldOfAnOperation) {
    // The first item has every field set and the others leave gaps. Its price is 1002 plus 0.45,
    // and its payment has a negative nano as well, giving -10024.5. Its done count is 0, so the
    // quantity comes from 10 asked less 4 left, which is 6.
    const json answer = json::parse(R"({"items":[
        {"id":"op-1","brokerAccountId":"2000000001","parentOperationId":"op-0","date":"2024-01-31T21:30:00Z",
         "type":"OPERATION_TYPE_BUY","state":"OPERATION_STATE_EXECUTED","instrumentUid":"uid-bond",
         "payment":{"currency":"rub","units":"-10024","nano":-500000000},"price":{"currency":"rub","units":"1002","nano":450000000},
         "commission":{"currency":"rub","units":"-3","nano":0},
         "quantityDone":0,"quantity":10,"quantityRest":4,"name":"ОФЗ 26238","description":"Покупка ценных бумаг","cursor":"x"},
        {"id":"op-2","date":"2024-01-31T23:30:00+03:00","type":"OPERATION_TYPE_","state":"PROGRESS",
         "parentOperationId":"","instrumentUid":"","price":{"units":0,"nano":0},"commission":{},
         "quantityDone":"0","quantity":"10","quantityRest":"4"},
        {"id":"op-3","date":"2024-02-01T00:00:00Z","quantityDone":"7","quantity":10,"quantityRest":10},
        {"id":"op-4","date":"2024-02-01T00:00:00Z","quantityDone":null,"quantity":"12","quantityRest":null},
        {"id":"op-5","date":"2024-02-01T00:00:00Z","payment":{"units":"5"},"parentOperationId":17}
    ],"hasNext":false})");
    auto read = invest::api::read_operations_page(answer);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->next_cursor, std::nullopt);
    ASSERT_EQ(read->operations.size(), 5u);

    const InvestOperation& buy = read->operations[0];
    EXPECT_EQ(buy, (InvestOperation{.id = "op-1",
                                    .account = "2000000001",
                                    .parent = "op-0",
                                    .time = instant("2024-01-31T21:30:00Z"),
                                    .day = ymd(2024, 2, 1),
                                    .kind = "BUY",
                                    .state = "EXECUTED",
                                    .instrument = "uid-bond",
                                    .payment = dec("-10024.5"),
                                    .currency = "RUB",
                                    .price = dec("1002.45"),
                                    .commission = dec("-3"),
                                    .quantity = 6,
                                    .name = "ОФЗ 26238",
                                    .description = "Покупка ценных бумаг"}));

    // The bare prefix OPERATION_TYPE_ leaves an empty kind, while PROGRESS without a prefix is
    // kept. Empty parent and instrument texts become none, as do a zero price and an empty
    // commission, but a missing payment is 0 RUB, since payment is not optional.
    const InvestOperation& bare = read->operations[1];
    EXPECT_EQ(bare.time, instant("2024-01-31T20:30:00Z"));
    EXPECT_EQ(bare.day, ymd(2024, 1, 31));
    EXPECT_EQ(bare.kind, "");
    EXPECT_EQ(bare.state, "PROGRESS");
    EXPECT_EQ(bare.parent, std::nullopt);
    EXPECT_EQ(bare.instrument, std::nullopt);
    EXPECT_EQ(bare.price, std::nullopt);  // zero
    EXPECT_EQ(bare.commission, std::nullopt);
    EXPECT_EQ(bare.payment, dec("0"));
    EXPECT_EQ(bare.currency, "RUB");
    EXPECT_EQ(bare.quantity, 6);  // digit texts count as numbers

    // Third to fifth item: a done count of 7 wins over 10 less 10; with done and rest null the
    // asked 12 counts whole; with no counts the quantity is 0. The numeric parent 17 is no text
    // and so gives none.
    EXPECT_EQ(read->operations[2].quantity, 7);
    EXPECT_EQ(read->operations[3].quantity, 12);
    EXPECT_EQ(read->operations[4].quantity, 0);
    EXPECT_EQ(read->operations[4].payment, dec("5"));
    EXPECT_EQ(read->operations[4].currency, "RUB");
    EXPECT_EQ(read->operations[4].parent, std::nullopt);
}

TEST(BrokerOperationsPaging, QuantityIsTheDoneCountElseAskedLessLeft) {
    struct Case {
        json done, asked, rest;
        std::optional<std::int64_t> quantity;  // none: the page fails
    };
    const json none;
    // A done count other than 0 is taken as it is, even when 100 asked less 100 left would give 0.
    // Otherwise missing counts stand as 0, so 4 left of nothing asked would be -4 and fails. In
    // the last row the smallest 64-bit value less 1 does not fit the type, so it must be caught
    // and not wrap round to a large positive count.
    const std::vector<Case> cases = {
        {0, 10, 4, 6}, {"0", "10", "4", 6}, {7, 10, 4, 7}, {"7", 100, 100, 7}, {none, none, none, 0},
        {none, 10, none, 10},
        // A count past reason (below 0, more left than asked) is no count at all.
        {none, none, 4, std::nullopt}, {-2, 10, 4, std::nullopt}, {0, "-9223372036854775808", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        json item = op_item("op-q");
        if (!c.done.is_null()) item["quantityDone"] = c.done;
        if (!c.asked.is_null()) item["quantity"] = c.asked;
        if (!c.rest.is_null()) item["quantityRest"] = c.rest;
        auto read = invest::api::read_operations_page(json{{"items", {item}}});
        if (!c.quantity) {
            ASSERT_FALSE(read) << item.dump();
            EXPECT_EQ(read.error(), "Т-Инвестиции: ответ не разобран: OperationsService/GetOperationsByCursor");
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        ASSERT_EQ(read->operations.size(), 1u);
        EXPECT_EQ(read->operations[0].quantity, *c.quantity) << item.dump();
    }
    // A count that is there but no whole number fails the page rather than count as none.
    for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{
             {"quantity", 1.5}, {"quantityRest", "x"}, {"quantityDone", json::array()}}) {
        json item = op_item("op-q");
        item[key] = value;
        auto read = invest::api::read_operations_page(json{{"items", {item}}});
        ASSERT_FALSE(read) << item.dump();
        EXPECT_EQ(read.error(), "Т-Инвестиции: ответ не разобран: OperationsService/GetOperationsByCursor");
    }
}

TEST(BrokerOperationsPaging, FollowsTheCursorWithExactBodies) {
    FakeBroker broker;
    // The second page holds an item with an empty id, which is skipped without an error. The last
    // page still names c4, but hasNext is false, so no fourth request follows.
    broker.script(kOperations, page_body(std::nullopt), {200, page({op_item("op-11"), op_item("op-12")}, true, "c2")});
    broker.script(kOperations, page_body("c2"), {200, page({op_item("op-21"), op_item("")}, true, "c3")});
    broker.script(kOperations, page_body("c3"), {200, page({op_item("op-31")}, false, "c4")});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto ops = invest::api::get_operations(api, kAccount, kFrom, kTo);
    ASSERT_TRUE(ops) << ops.error();
    EXPECT_EQ(ids(*ops), (std::vector<std::string>{"op-11", "op-12", "op-21", "op-31"}));
    EXPECT_EQ(testing::bodies_sent(broker), (std::vector<std::string>{page_body(std::nullopt), page_body("c2"),
                                                                      page_body("c3")}));
    // Written out in full because the other comparisons build their expected text with page_body;
    // a mistake there could otherwise match itself.
    EXPECT_EQ(testing::bodies_sent(broker)[1],
              R"({"accountId":"2000000001","cursor":"c2","from":"2021-03-09T00:00:00+00:00","limit":1000,)"
              R"("to":"2024-05-20T14:03:11.250+00:00","withoutTrades":true})");
}

TEST(BrokerOperationsPaging, EndsAfterThePageWithoutAUsableNextCursor) {
    struct Case {
        std::string label;
        json has_next;
        json next_cursor;
    };
    // Going on needs hasNext as a JSON true together with a non-empty text cursor that differs
    // from the one just sent. Each row breaks one of these, and the second page's operations are
    // still kept.
    const std::vector<Case> cases = {
        {"hasNext is the text true", "true", "c3"},
        {"an empty next cursor", true, ""},
        {"no next cursor", true, nullptr},
        {"a next cursor that is no text", true, 3},
        {"hasNext false", false, "c3"},
        {"the cursor just sent", true, "c2"},
    };
    for (const Case& c : cases) {
        FakeBroker broker;
        broker.script(kOperations, page_body(std::nullopt), {200, page({op_item("op-11")}, true, "c2")});
        broker.script(kOperations, page_body("c2"), {200, page({op_item("op-21")}, c.has_next, c.next_cursor)});
        // The third page is scripted although it must not be asked for: a wrong extra request
        // would succeed and show up as op-31 and a third hit.
        broker.script(kOperations, page_body("c3"), {200, page({op_item("op-31")}, false, nullptr)});
        invest::api::ApiCall api = testing::broker_call(broker);
        auto ops = invest::api::get_operations(api, kAccount, kFrom, kTo);
        ASSERT_TRUE(ops) << c.label << ": " << ops.error();
        EXPECT_EQ(ids(*ops), (std::vector<std::string>{"op-11", "op-21"})) << c.label;
        EXPECT_EQ(broker.hits().size(), 2u) << c.label;
    }
}

// A broker that leads back to an earlier cursor would be asked for ever.
TEST(BrokerOperationsPaging, EndsWhenACursorComesBack) {
    FakeBroker broker;
    broker.script(kOperations, page_body(std::nullopt), {200, page({op_item("op-11")}, true, "c2")});
    broker.script(kOperations, page_body("c2"), {200, page({op_item("op-21")}, true, "c3")});
    // The third answer leads back to c2 while the cursor just sent is c3, so comparing with the
    // last one alone would not stop here; earlier cursors have to be remembered as well. The read
    // ends as a success and keeps op-31 from this page.
    broker.script(kOperations, page_body("c3"), {200, page({op_item("op-31")}, true, "c2")});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto ops = invest::api::get_operations(api, kAccount, kFrom, kTo);
    ASSERT_TRUE(ops) << ops.error();
    EXPECT_EQ(ids(*ops), (std::vector<std::string>{"op-11", "op-21", "op-31"}));
    EXPECT_EQ(broker.hits().size(), 3u);
}

TEST(BrokerOperationsPaging, AnItemWithoutDateOrAFailedPageFailsTheWholeRequest) {
    struct Case {
        json item;
        std::string error;
    };
    // A missing date, a text that does not parse, a number and a null are all no date, and the
    // error names the operation by its id. The last item has no id either and still fails, with
    // nothing after the colon, so a missing id does not excuse a missing date.
    const std::vector<Case> cases = {
        {{{"id", "op-31"}}, "операция брокера без даты: op-31"},
        {{{"id", "op-31"}, {"date", "вчера"}}, "операция брокера без даты: op-31"},
        {{{"id", "op-31"}, {"date", 1709284500}}, "операция брокера без даты: op-31"},
        {{{"date", nullptr}}, "операция брокера без даты: "},
    };
    for (const Case& c : cases) {
        FakeBroker broker;
        broker.script(kOperations, page_body(std::nullopt), {200, page({op_item("op-11")}, true, "c2")});
        broker.script(kOperations, page_body("c2"), {200, page({op_item("op-21")}, true, "c3")});
        // The undated item comes last on the last page, after four good operations. The error
        // still replaces the whole list, so a caller cannot take a partial history for a complete
        // one.
        broker.script(kOperations, page_body("c3"), {200, page({op_item("op-30"), c.item}, false, nullptr)});
        invest::api::ApiCall api = testing::broker_call(broker);
        auto ops = invest::api::get_operations(api, kAccount, kFrom, kTo);
        ASSERT_FALSE(ops) << c.item.dump();
        EXPECT_EQ(ops.error(), c.error);
        EXPECT_EQ(broker.hits().size(), 3u);
    }

    FakeBroker broker;
    broker.script(kOperations, page_body(std::nullopt), {200, page({op_item("op-11")}, true, "c2")});
    // The first page was read well, but a refusal of the second returns the error alone, with the
    // method, the status and the broker's message.
    broker.script(kOperations, page_body("c2"), {503, R"({"message":"unavailable"})"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto ops = invest::api::get_operations(api, kAccount, kFrom, kTo);
    ASSERT_FALSE(ops);
    EXPECT_EQ(ops.error(), "Т-Инвестиции: OperationsService/GetOperationsByCursor: 503 unavailable");
}

}  // namespace
}  // namespace korvelin
