/*
 * Pins the exact JSON text that to_json gives for a feed page. The empty page and the page with a
 * plain row are compared whole, so key order, nulls and escaping all count. The paired row starts
 * from the same placeholder row, overrides some fields and is checked by fragments that span
 * neighbouring keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/day.hpp"
#include "records/json.hpp"
#include "records/ops_page.hpp"

namespace korvelin::records {
namespace {

// Untouched totals are still written in full, sums as "0.00" strings and counts as bare numbers.
// The text stops at its own closing brace, so each user adds the comma and "days" itself.
constexpr std::string_view kZeroTotals =
    R"({"spending_rub":"0.00","income_rub":"0.00","neutral_rub":"0.00","spending":0,"income":0,"neutral":0,)"
    R"("approx":false,"unpriced":0})";

// Leaves time, op_amount, op_currency, category_code, counterpart and mark unset, which must come
// out as null, while the unset party comes out as "". The day and the date differ so that swapping
// them would show, and the quotes in the texts exercise escaping.
OpRow placeholder_row() {
    OpRow row;
    row.id = 41;
    row.day = day::from_ymd(2024, 3, 2);
    row.date = day::from_ymd(2024, 3, 1);
    row.account = "t-bank/card";
    row.account_name = "Карта";
    row.currency = "RUB";
    row.amount = "-250.00";
    row.amount_rub = "-250.00";
    row.description = "Оплата в ООО \"Ромашка\"";
    row.title = "ООО \"Ромашка\"";
    row.party_unnamed = true;
    row.group = "трата";
    row.category = "Продукты";
    row.kind = "";
    row.card = "…1234";
    return row;
}

TEST(FeedJson, EmptyPage) {
    EXPECT_EQ(to_json(OpsPage{}), std::string(R"({"total":0,"items":[],"totals":)") + std::string(kZeroTotals) +
                                     R"(,"days":[]})");
}

// The total is 3 with one item, and the totals stay zero beside a -250.00 row: the writer copies
// the page's fields and neither counts nor sums the items.
TEST(FeedJson, RowWithoutPairWritesNullsAndUnnamedParty) {
    OpsPage page;
    page.total = 3;
    page.items.push_back(placeholder_row());
    const std::string expected =
        R"({"total":3,"items":[{"id":41,"day":"2024-03-02","date":"2024-03-01","time":null,)"
        R"("account":"t-bank/card","account_name":"Карта","currency":"RUB","amount":"-250.00",)"
        R"("amount_rub":"-250.00","op_amount":null,"op_currency":null,)"
        R"("description":"Оплата в ООО \"Ромашка\"","title":"ООО \"Ромашка\"","party":"","party_unnamed":true,)"
        R"("group":"трата","category":"Продукты","category_code":null,"category_manual":false,)"
        R"("category_party":false,"income_side":false,"kind":"","kind_caption":"","card":"…1234","counterpart":null,)"
        R"("mark":null,"fx_unpaired":false}],"totals":)" +
        std::string(kZeroTotals) + R"(,"days":[]})";
    EXPECT_EQ(to_json(page), expected);
}

TEST(FeedJson, PairedRowWritesCounterpartAndTotals) {
    OpsPage page;
    page.total = 1;
    OpRow row = placeholder_row();
    row.time = "12:30";
    row.currency = "USD";
    row.amount = "-100.00";
    row.amount_rub = std::nullopt;
    row.op_amount = "-100.00";
    row.op_currency = "USD";
    row.party = "Иван";
    row.party_unnamed = false;
    row.group = "конвертация";
    row.category = "";
    row.category_code = "own";
    row.income_side = false;
    row.counterpart = Counterpart{"t-bank/rub", "Рубли", "9000.00", "RUB"};
    row.mark = records::OpMark::cancel;
    page.items.push_back(row);
    // Filled by position, with the counts 1, 2, 3 and 4 all different, so two swapped fields would
    // break the fragment below.
    page.totals = OpsTotals{"-1.50", "2.00", "9000.00", 1, 2, 3, true, 4};
    page.days.push_back(records::OpsDay{.date = row.date, .sum_rub = "-1.50", .approx = true, .count = 7});
    const std::string json = to_json(page);
    EXPECT_NE(json.find(R"("time":"12:30")"), std::string::npos);
    EXPECT_NE(json.find(R"("amount_rub":null,"op_amount":"-100.00","op_currency":"USD")"), std::string::npos);
    EXPECT_NE(json.find(R"("party":"Иван","party_unnamed":false)"), std::string::npos);
    EXPECT_NE(json.find(R"("category":"","category_code":"own")"), std::string::npos);
    // Runs on to the row's closing brace, so it also pins mark and fx_unpaired as the last keys
    // after the counterpart.
    EXPECT_NE(json.find(R"("counterpart":{"account":"t-bank/rub","account_name":"Рубли","amount":"9000.00",)"
                        R"("currency":"RUB"},"mark":"cancel","fx_unpaired":false})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("totals":{"spending_rub":"-1.50","income_rub":"2.00","neutral_rub":"9000.00",)"
                        R"("spending":1,"income":2,"neutral":3,"approx":true,"unpriced":4},)"
                        R"("days":[{"date":"2024-03-01","sum_rub":"-1.50","approx":true,"count":7}]})"),
              std::string::npos)
        << json;
}

}  // namespace
}  // namespace korvelin::records
