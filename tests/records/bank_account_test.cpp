/*
 * Checks how a bank account record crosses the JSON boundary, both as the account argument of a
 * bank_fetch_account call and as the text to_json writes. The helpers wrap a raw account value in
 * an otherwise valid call, so the account decides whether reading succeeds. Refusals are compared
 * as exact texts, accepted calls through the parsed struct. The last test feeds the writer's
 * output back into the reader, which ties the two formats together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/bank_account.hpp"
#include "records/command_args.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// The account is spliced in unquoted, as raw JSON, so a caller can pass an object, an array, 5 or
// null.
std::string fetch_call(const std::string& account) {
    return R"({"id":"t-bank","account":)" + account + R"(,"from":"2025-01-01"})";
}

std::string fetch_failure(const std::string& account) {
    auto r = read_args<BankFetchAccountArgs>("bank_fetch_account", fetch_call(account));
    // An accepted call yields "ok", which equals no expected refusal, so a case that parses by
    // mistake fails the comparison.
    return r.ok() ? "ok" : r.error();
}

TEST(BankAccount, ReaderRefusesWithTheRecordsTexts) {
    const std::string frame = "команда bank_fetch_account: аргумент account — ";
    struct Case {
        std::string account;
        std::string expected;
    } cases[] = {
        {R"({"id":"40817810","name":"Копилка","kind":"Saving","currency":null})",
         "ожидался текст"},
        {R"(["40817810","Копилка","Saving"])", "элементов в списке: 3, ожидалось 4"},
        {R"(["40817810","Копилка","Saving","RUB","Active"])", "элементов в списке: 5, ожидалось 4"},
        {R"({"id":"40817810","kind":"Saving","currency":"RUB"})", "нет поля name"},
        {R"({"id":40817810,"name":"Копилка","kind":"Saving","currency":"RUB"})",
         "ожидался текст"},
        {"5", "ожидался объект"},
        {"null", "ожидался объект"},
    };
    // The account text is streamed because the loop shares one assertion; it shows which case
    // failed.
    for (const auto& c : cases) EXPECT_EQ(fetch_failure(c.account), frame + c.expected) << c.account;
    EXPECT_EQ(read_args<BankFetchAccountArgs>("bank_fetch_account", R"({"id":"t-bank","from":"2025-01-01"})").error(),
              "команда bank_fetch_account: нет аргумента account");
}

TEST(BankAccount, ReaderAcceptsExtraKeysEmptyCurrencyAndArrays) {
    const BankAccount expected{"40817810", "Копилка", "Saving", ""};
    // An array is read by position: id, name, kind, currency. The unknown status key is ignored,
    // and an empty currency is a valid text although null is refused.
    for (const std::string account : {
             R"({"status":"Active","id":"40817810","name":"Копилка","kind":"Saving","currency":""})",
             R"(["40817810","Копилка","Saving",""])",
         }) {
        auto read = read_args<BankFetchAccountArgs>("bank_fetch_account", fetch_call(account));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->account, expected) << account;
        EXPECT_EQ(read->id, "t-bank");
        EXPECT_EQ(read->from, "2025-01-01");
    }
}

TEST(BankAccount, WriterAndReaderRoundTrip) {
    // The quotes in the name must come out escaped, while the slash and the Cyrillic letters stay
    // as they are.
    const BankAccount account{"40817810099910004312", "Счёт \"Семья\"/основной", "Current", "RUB"};
    const std::string text = to_json(account);
    EXPECT_EQ(text,
              R"({"id":"40817810099910004312","name":"Счёт \"Семья\"/основной","kind":"Current","currency":"RUB"})");
    auto read = read_args<BankFetchAccountArgs>("bank_fetch_account", fetch_call(text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->account, account);

    const std::vector<BankAccount> list{account, {"1234567", "Копилка", "Saving", ""}};
    EXPECT_EQ(to_json(list), "[" + text + R"(,{"id":"1234567","name":"Копилка","kind":"Saving","currency":""}])");
    EXPECT_EQ(to_json(std::vector<BankAccount>{}), "[]");
}

}  // namespace
}  // namespace korvelin::records
