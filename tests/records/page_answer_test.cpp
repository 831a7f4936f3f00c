#include <gtest/gtest.h>

#include <string>

#include "records/page_answer.hpp"

namespace korvelin::records {
namespace {

using nlohmann::json;

template <class Read>
std::string failure_of(Read read, const std::string& text) {
    auto r = read(json::parse(text));
    return r.ok() ? "ok" : r.error();
}

struct Case {
    std::string answer;
    std::string expected;
};

TEST(PageRecordDecode, PollRefusesWithTheReadersTexts) {
    const Case cases[] = {
        {R"({"result":null,"error":null})", "missing field `done`"},
        {R"({"done":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"done":false,"result":{"key":-1,"ok":true}})", "invalid value: integer `-1`, expected usize"},
        {R"({"done":false,"result":{"key":1.5,"ok":true}})", "invalid type: floating point `1.5`, expected usize"},
        {R"({"done":false,"result":{"ok":true}})", "missing field `key`"},
        {R"({"done":false,"result":{"key":0,"ok":"true"}})", "invalid type: string \"true\", expected a boolean"},
        {R"({"done":false,"result":{"key":0,"ok":true,"data":5}})", "invalid type: integer `5`, expected a string"},
        {R"({"done":true,"error":[]})", "invalid type: sequence, expected a string"},
        {R"({"done":false,"result":5})", "invalid type: integer `5`, expected struct JobResult"},
        {R"({"done":false,"result":"r"})", "invalid type: string \"r\", expected struct JobResult"},
        {R"({"done":false,"result":[0,true,null]})", "invalid length 3, expected struct JobResult with 4 elements"},
        {R"([true,null])", "invalid length 2, expected struct Poll with 3 elements"},
        {R"([true,null,null,null,null])", "invalid length 5, expected fewer elements in array"},
        {"5", "invalid type: integer `5`, expected struct Poll"},
        {"true", "invalid type: boolean `true`, expected struct Poll"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(read_poll, c.answer), c.expected) << c.answer;
}

TEST(PageRecordDecode, PollReadsObjectsAndArraysIgnoringExtraKeys) {
    for (const std::string text : {
             R"({"done":false,"extra":{"a":1},"result":{"key":2,"ok":false,"error":"нет","more":1},"error":null})",
             R"([false,[2,false,null,"нет"],null])",
         }) {
        auto poll = read_poll(json::parse(text));
        ASSERT_TRUE(poll.ok()) << poll.error();
        EXPECT_FALSE(poll->done);
        ASSERT_TRUE(poll->result.has_value()) << text;
        EXPECT_EQ(poll->result->key, 2u);
        EXPECT_FALSE(poll->result->ok);
        EXPECT_FALSE(poll->result->data.has_value());
        EXPECT_EQ(poll->result->error, "нет");
        EXPECT_FALSE(poll->error.has_value());
    }
    auto bare = read_poll(json::parse(R"({"done":true})"));
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare->done);
    EXPECT_FALSE(bare->result.has_value());
    EXPECT_FALSE(bare->error.has_value());
}

TEST(PageRecordDecode, QueryTakesAnyValueAndNullAsNone) {
    const Case cases[] = {
        {R"({"value":[]})", "missing field `done`"},
        {R"({"done":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"done":true,"error":false})", "invalid type: boolean `false`, expected a string"},
        {R"([true,null])", "invalid length 2, expected struct Query with 3 elements"},
        {R"([true,null,null,1,2])", "invalid length 5, expected fewer elements in array"},
        {"5", "invalid type: integer `5`, expected struct Query"},
        {R"("done")", "invalid type: string \"done\", expected struct Query"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(read_query, c.answer), c.expected) << c.answer;

    auto list = read_query(json::parse(R"({"done":true,"value":[{"id":"1"}],"error":null,"x":0})"));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->value, json::parse(R"([{"id":"1"}])"));
    for (const std::string text : {R"({"done":true,"value":null})", R"({"done":true})", "[true,null,null]"}) {
        auto none = read_query(json::parse(text));
        ASSERT_TRUE(none.ok()) << text;
        EXPECT_FALSE(none->value.has_value()) << text;
    }
    auto scalar = read_query(json::parse(R"([false,"text","x"])"));
    ASSERT_TRUE(scalar.ok());
    EXPECT_EQ(scalar->value, json("text"));
    EXPECT_EQ(scalar->error, "x");
}

}  // namespace
}  // namespace korvelin::records
