// The directory as the interface reads it: ids as numbers, absent values as null, a
// proposal written flat.
#include <gtest/gtest.h>

#include <string>

#include "records/directory.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

TEST(DirectoryJson, EmptyDirectory) {
    // Even with nothing to show, the five lists are written as [] and not left out or set to null.
    EXPECT_EQ(to_json(Directory{}), R"({"accounts":[],"parties":[],"cards":[],"categories":[],"proposals":[]})");
}

TEST(DirectoryJson, Golden) {
    Directory d;
    // The second contract has no operations and no last day, so last_day becomes null. AliasRow is
    // given only an id and a pattern; empty_match keeps its default false and is still written.
    d.accounts = {DirectoryAccount{
        "t-bank/main", "t-bank", "Т-Банк", "Основной", false,
        {DirectoryContract{"40817810000000000001", "счёт физлица", 12, "2024-03-15", {AliasRow{3, "re:^карта"}}},
         DirectoryContract{"40817810000000000002", "счёт", 0, std::nullopt, {}}}}};
    // A party's category is an optional id: absent gives null, 7 gives a bare number. The pay days
    // "5,20" stay one text and are not split into a list.
    d.parties = {
        DirectoryParty{1, "Я", true, "", std::nullopt, false, "", false, "", 0, {}},
        DirectoryParty{5, "Иван", false, "refund", 7, true, "5,20", false, "", 4, {AliasRow{9, "Иван П."}}},
        DirectoryParty{6, "Вклад в ВТБ", false, "", std::nullopt, false, "", true, "ВТБ", 2, {}},
    };
    d.cards = {CardRow{"1234", "Я"}, CardRow{"default", "Я"}};
    // The empty braces hold the place of the preview, which is filled on the next line; the final
    // false is the missing flag.
    ProposalView rule{4, "2024-03-18", 7, "Кафе", "re:кофейня", "кофейни — это кафе", {}, false};
    // The preview gets no key of its own: its parts are written as affected, changes and manual,
    // between note and missing. Affected comes from the stored 2 although one change is listed, so
    // it is not the length of the list. The change's last value, the category it would leave, goes
    // under the key from.
    rule.preview = RulePreview{2, {RuleChange{"2024-03-10", "Основной", "-350.00", "RUB", "КОФЕЙНЯ У ДОМА", "Прочее"}}, 1};
    // With no pattern and an empty preview the proposal still has the same keys: pattern null,
    // affected 0, changes [], manual 0, and missing true.
    ProposalView gone{5, "2024-03-18", 2, "Зарплата", std::nullopt, "", {}, true};
    d.proposals = {rule, gone};
    // Assignment order does not matter: categories are set after proposals but written before
    // them. Within a list the given order is kept, not sorted by id: category 7 precedes 2, and
    // rule 11 precedes 10. The last two numbers, 30 and 2, are operations and manual.
    d.categories = {CategoryEntry{7, "Кафе", "spending", std::nullopt, {RuleRow{11, "mcc:5812"}, RuleRow{10, "кофе"}}, 30, 2},
                    CategoryEntry{2, "Зарплата", "income", "salary", {}, 0, 0}};
    EXPECT_EQ(to_json(d),
              R"({"accounts":[{"folder":"t-bank/main","bank":"t-bank","bank_name":"Т-Банк","name":"Основной",)"
              R"("archived":false,"contracts":[)"
              R"({"number":"40817810000000000001","kind":"счёт физлица","operations":12,"last_day":"2024-03-15",)"
              R"("aliases":[{"id":3,"pattern":"re:^карта","empty_match":false}]},)"
              R"({"number":"40817810000000000002","kind":"счёт","operations":0,"last_day":null,"aliases":[]}]}],)"
              R"("parties":[)"
              R"({"id":1,"label":"Я","owner":true,"incoming":"","category":null,"distribute":false,"pay_days":"",)"
              R"("untracked":false,"bank":"","operations":0,"aliases":[]},)"
              R"({"id":5,"label":"Иван","owner":false,"incoming":"refund","category":7,"distribute":true,)"
              R"("pay_days":"5,20","untracked":false,"bank":"","operations":4,)"
              R"("aliases":[{"id":9,"pattern":"Иван П.","empty_match":false}]},)"
              R"({"id":6,"label":"Вклад в ВТБ","owner":false,"incoming":"","category":null,"distribute":false,)"
              R"("pay_days":"","untracked":true,"bank":"ВТБ","operations":2,"aliases":[]}],)"
              R"("cards":[{"tail":"1234","holder":"Я"},{"tail":"default","holder":"Я"}],)"
              R"("categories":[{"id":7,"name":"Кафе","kind":"spending","code":null,)"
              R"("rules":[{"id":11,"pattern":"mcc:5812","empty_match":false},{"id":10,"pattern":"кофе",)"
              R"("empty_match":false}],"operations":30,"manual":2},)"
              R"({"id":2,"name":"Зарплата","kind":"income","code":"salary","rules":[],"operations":0,"manual":0}],)"
              R"("proposals":[)"
              R"({"id":4,"created":"2024-03-18","category_id":7,"category":"Кафе","pattern":"re:кофейня",)"
              R"("note":"кофейни — это кафе","affected":2,"changes":[{"date":"2024-03-10","account_name":"Основной",)"
              R"("amount":"-350.00","currency":"RUB","description":"КОФЕЙНЯ У ДОМА","from":"Прочее"}],"manual":1,)"
              R"("missing":false},)"
              R"({"id":5,"created":"2024-03-18","category_id":2,"category":"Зарплата","pattern":null,"note":"",)"
              R"("affected":0,"changes":[],"manual":0,"missing":true}]})");
}

}  // namespace
}  // namespace korvelin::records
