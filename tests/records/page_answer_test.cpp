/*
 * Decodes the answers a page gives to a poll and to a query from JSON, and checks both the values
 * read and the exact text of each refusal. Both readers take an object, where unknown keys are
 * ignored, or an array, where position stands for the key and the length must match. The refusal
 * tables run through one helper that turns a reader's outcome into text, and the remaining tests
 * look at the decoded members directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/page_answer.hpp"

namespace korvelin::records {
namespace {

using nlohmann::json;

// The reader is a parameter so that one helper serves both answer types. Success becomes "ok", so
// a case that is wrongly accepted fails with its text shown and never asks a good result for an
// error.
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
    // The key is an unsigned 64-bit number: -1 fails on the range, 1.5 on not being whole. Flags
    // are not converted from text, so "true" in quotes is refused. An array result needs key, ok,
    // data and error, hence 3 against 4, while the outer array needs done, result and error, hence
    // 2 or 5 against 3.
    const Case cases[] = {
        {R"({"result":null,"error":null})", "нет поля done"},
        {R"({"done":"yes"})", "ожидалось true или false"},
        {R"({"done":false,"result":{"key":-1,"ok":true}})", "ожидалось число от 0 до 18446744073709551615"},
        {R"({"done":false,"result":{"key":1.5,"ok":true}})", "ожидалось целое число"},
        {R"({"done":false,"result":{"ok":true}})", "нет поля key"},
        {R"({"done":false,"result":{"key":0,"ok":"true"}})", "ожидалось true или false"},
        {R"({"done":false,"result":{"key":0,"ok":true,"data":5}})", "ожидался текст"},
        {R"({"done":true,"error":[]})", "ожидался текст"},
        {R"({"done":false,"result":5})", "ожидался объект"},
        {R"({"done":false,"result":"r"})", "ожидался объект"},
        {R"({"done":false,"result":[0,true,null]})", "элементов в списке: 3, ожидалось 4"},
        {R"([true,null])", "элементов в списке: 2, ожидалось 3"},
        {R"([true,null,null,null,null])", "элементов в списке: 5, ожидалось 3"},
        {"5", "ожидался объект"},
        {"true", "ожидался объект"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(read_poll, c.answer), c.expected) << c.answer;
}

TEST(PageRecordDecode, PollReadsObjectsAndArraysIgnoringExtraKeys) {
    // One answer in both forms. The object leaves out data and the array holds null in its place;
    // both must read as an absent value.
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
    // done alone is enough for an object: a missing result or error reads as absent, while a
    // missing done is refused above.
    auto bare = read_poll(json::parse(R"({"done":true})"));
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare->done);
    EXPECT_FALSE(bare->result.has_value());
    EXPECT_FALSE(bare->error.has_value());
}

TEST(PageRecordDecode, QueryTakesAnyValueAndNullAsNone) {
    // No case here refuses a value for its type, since any JSON is accepted there; the refusals
    // come from done, error, the array length and the outer shape.
    const Case cases[] = {
        {R"({"value":[]})", "нет поля done"},
        {R"({"done":1})", "ожидалось true или false"},
        {R"({"done":true,"error":false})", "ожидался текст"},
        {R"([true,null])", "элементов в списке: 2, ожидалось 3"},
        {R"([true,null,null,1,2])", "элементов в списке: 5, ожидалось 3"},
        {"5", "ожидался объект"},
        {R"("done")", "ожидался объект"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(read_query, c.answer), c.expected) << c.answer;

    auto list = read_query(json::parse(R"({"done":true,"value":[{"id":"1"}],"error":null,"x":0})"));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->value, json::parse(R"([{"id":"1"}])"));
    // Null, a missing key and null in the array form must give the same absent value, not a JSON
    // null held inside the optional.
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
