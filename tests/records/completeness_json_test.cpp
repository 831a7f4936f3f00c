// Completeness as the interface reads it: nothing missing still writes every key.
#include <gtest/gtest.h>

#include <string>

#include "records/completeness.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

TEST(CompletenessJson, NothingMissing) {
    // Only the dates are set, so each "0.00" in the expected text, including those inside
    // untracked, comes from the member defaults. Changing a default to an empty text would change
    // what the interface receives.
    Completeness c;
    c.start = "2023-01-05";
    c.end = "2024-03-20";
    EXPECT_EQ(to_json(c), R"({"start":"2023-01-05","end":"2024-03-20","count":0,"in_rub":"0.00","out_rub":"0.00",)"
                          R"("missing_rates":[],"groups":[],"untracked":{"count":0,"in_rub":"0.00","out_rub":"0.00","accounts":[]},)"
                          R"("gaps":[],"unchecked":[]})");
}

TEST(CompletenessJson, GroupsAndGaps) {
    Completeness c;
    c.start = "2023-01-05";
    c.end = "2024-03-20";
    // The totals match the two groups below, with one operation each: 1 + 1 = 2, 1000.00 in and
    // 250.50 out. The untracked 5000.00 is kept apart and not added here.
    c.count = 2;
    c.in_rub = "1000.00";
    c.out_rub = "250.50";
    c.missing_rates = {"KZT"};
    TransferGroup bank{"t-bank/main", "Основной", "Сбербанк", true, "sber", 1, "1000.00", "0.00",
                       "2024-02-01", "2024-02-01",
                       {OpRef{41, "2024-02-01", "1000.00", "RUB", "Перевод из Сбербанка"}}};
    // This group's source is not a bank, so bank_id is absent and written as null. The quotes in
    // its name must be escaped. The operation id -2 shows that ids are signed, and the operation's
    // amount carries a minus while out_rub holds the same sum without one.
    TransferGroup quoted{"t-bank/main", "Основной", "ООО \"Ромашка\"", false, std::nullopt, 1, "0.00",
                         "250.50", "2024-02-03", "2024-02-03",
                         {OpRef{-2, "2024-02-03", "-250.50", "RUB", "Перевод"}}};
    c.groups = {bank, quoted};
    // out_rub is left alone here and keeps its default "0.00" in the output.
    c.untracked.count = 2;
    c.untracked.in_rub = "5000.00";
    c.untracked.accounts = {records::UntrackedAccount{"Копилка", "", 2, "5000.00", "0.00"}};
    c.gaps = {CoverageGap{"sber/card", "sber/card", "2024-01-01", "2024-01-31"}};
    EXPECT_EQ(to_json(c),
              R"({"start":"2023-01-05","end":"2024-03-20","count":2,"in_rub":"1000.00","out_rub":"250.50",)"
              R"("missing_rates":["KZT"],"groups":[)"
              R"({"account":"t-bank/main","name":"Основной","source":"Сбербанк","bank":true,"bank_id":"sber",)"
              R"("count":1,"in_rub":"1000.00","out_rub":"0.00","first":"2024-02-01","last":"2024-02-01",)"
              R"("ops":[{"id":41,"date":"2024-02-01","amount":"1000.00","currency":"RUB","text":"Перевод из Сбербанка"}]},)"
              R"({"account":"t-bank/main","name":"Основной","source":"ООО \"Ромашка\"","bank":false,"bank_id":null,)"
              R"("count":1,"in_rub":"0.00","out_rub":"250.50","first":"2024-02-03","last":"2024-02-03",)"
              R"("ops":[{"id":-2,"date":"2024-02-03","amount":"-250.50","currency":"RUB","text":"Перевод"}]}],)"
              R"("untracked":{"count":2,"in_rub":"5000.00","out_rub":"0.00","accounts":[{"label":"Копилка","bank":"",)"
              R"("count":2,"in_rub":"5000.00","out_rub":"0.00"}]},)"
              R"("gaps":[{"account":"sber/card","name":"sber/card","from":"2024-01-01","to":"2024-01-31"}],"unchecked":[]})");
}

}  // namespace
}  // namespace korvelin::records
