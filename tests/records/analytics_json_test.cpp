// Analytics as the interface reads it: each category row has one sum per month of the
// answer, the eight largest counterparties and the rest gathered in one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "category/category.hpp"
#include "records/analytics.hpp"
#include "records/json.hpp"
#include "view/analytics_rows.hpp"

namespace korvelin::records {
namespace {

// Dereferenced unchecked, so it is for literals that parse.
Decimal money(std::string_view text) { return *Decimal::parse(text); }

category::Categories cafe_and_salary() {
    // Кафе has no code and Зарплата has one, which gives the JSON below both a null and a text.
    category::Categories c;
    c.categories = {category::Category{1, std::nullopt, "Кафе", category::CategoryKind::spending},
                    category::Category{2, "salary", "Зарплата", category::CategoryKind::income}};
    return c;
}

std::vector<view::analytics::PartyTotal> parties(int n) {
    std::vector<view::analytics::PartyTotal> out;
    // Sums rise with i (10, 20, 30), the reverse of the order the rows need, so the code under
    // test has to sort.
    for (int i = 1; i <= n; ++i) out.push_back({"кафе " + std::to_string(i), money(std::to_string(i * 10)), 1});
    return out;
}

TEST(AnalyticsJson, CategoryRowHasOneSumPerMonthOfTheAnswer) {
    // Three months, the first cut by the range; the category was last seen in month two.
    const view::analytics::FullMonths full = {false, true, true};
    view::analytics::CategorySums sums{"Кафе", {money("100"), money("300")}, parties(2)};
    // The missing third month is filled with 0.00. The total takes in the cut first month, 100 +
    // 300 + 0 = 400, while the average leaves it out: (300 + 0) / 2 = 150.
    Result<CategoryRow> row = view::analytics::category_row(sums, cafe_and_salary(), full, {});
    ASSERT_TRUE(row) << row.error();
    ASSERT_EQ(row->months.size(), full.size());
    EXPECT_EQ(row->months, (std::vector<std::string>{"100.00", "300.00", "0.00"}));
    EXPECT_EQ(row->total, "400.00");
    EXPECT_EQ(row->average, "150.00");  // over the two full months only

    // A longer list than the answer's months is cut to them, never written longer.
    sums.months = {money("1"), money("2"), money("3"), money("4")};
    row = view::analytics::category_row(sums, cafe_and_salary(), full, {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->months.size(), 3u);

    Analytics a;
    a.start = "2024-01-15";
    a.end = "2024-03-31";
    // The months agree with full above: the first starts on the 15th and is partial. month_end
    // gives the 29th for February, 2024 being a leap year. The sums are left unset and come out as
    // 0.00.
    for (int m = 1; m <= 3; ++m) {
        MonthSummary s;
        s.month = "2024-0" + std::to_string(m);
        s.start = day::iso(day::from_ymd(2024, m, m == 1 ? 15 : 1));
        s.end = day::iso(day::month_end(day::from_ymd(2024, m, 1)));
        s.partial = m == 1;
        a.months.push_back(s);
    }
    // Кафе has one sum, in the cut month, so its total is 5.00 and its average over the full
    // months 0.00. Зарплата has a party but no months: its total stays 0.00, since totals come
    // from the months and not from the parties. The last argument names Кафе, the row that gets
    // by_party true.
    Result<std::vector<CategoryRow>> rows = view::analytics::category_rows(
        {{"Кафе", {money("5")}, {}}, {"Зарплата", {}, parties(1)}}, cafe_and_salary(), full, {"Кафе"});
    ASSERT_TRUE(rows) << rows.error();
    a.spending = *rows;
    const std::string json = to_json(a);
    // The whole text is compared, so key order, null for absent values and empty lists are fixed
    // too.
    EXPECT_EQ(json,
              R"({"start":"2024-01-15","end":"2024-03-31","months":[)"
              R"({"month":"2024-01","start":"2024-01-15","end":"2024-01-31","partial":true,"income_rub":"0.00",)"
              R"("spending_rub":"0.00","outside_rub":"0.00","unmatched_in_rub":"0.00","unmatched_out_rub":"0.00"},)"
              R"({"month":"2024-02","start":"2024-02-01","end":"2024-02-29","partial":false,"income_rub":"0.00",)"
              R"("spending_rub":"0.00","outside_rub":"0.00","unmatched_in_rub":"0.00","unmatched_out_rub":"0.00"},)"
              R"({"month":"2024-03","start":"2024-03-01","end":"2024-03-31","partial":false,"income_rub":"0.00",)"
              R"("spending_rub":"0.00","outside_rub":"0.00","unmatched_in_rub":"0.00","unmatched_out_rub":"0.00"}],)"
              R"("spending":[{"name":"Кафе","code":null,"by_party":true,"months":["5.00","0.00","0.00"],)"
              R"("total":"5.00","average":"0.00","top":[],"rest":null},)"
              R"({"name":"Зарплата","code":"salary","by_party":false,"months":["0.00","0.00","0.00"],)"
              R"("total":"0.00","average":"0.00","top":[{"name":"кафе 1","rub":"10.00","count":1}],"rest":null}],)"
              R"("income":[],"capital":[],"missing_rates":[]})");
}

TEST(AnalyticsJson, TopHoldsEightAndRestGathersTheOthers) {
    struct Case {
        int parties;
        std::size_t top;
        std::string rest;  // empty: null
    };
    // Eight parties still fit, so nothing is gathered. With nine the smallest, 10 rubles, is left
    // over; with ten the rest is 10 + 20 = 30. The number in the name counts parties.
    const Case cases[] = {
        {.parties = 0, .top = 0, .rest = ""},
        {.parties = 8, .top = 8, .rest = ""},
        {.parties = 9, .top = 8, .rest = R"x({"name":"остальные (1)","rub":"10.00","count":1})x"},
        {.parties = 10, .top = 8, .rest = R"x({"name":"остальные (2)","rub":"30.00","count":2})x"},
    };
    for (const Case& c : cases) {
        view::analytics::CategorySums sums{"Кафе", {money("1")}, parties(c.parties)};
        Result<CategoryRow> row = view::analytics::category_row(sums, cafe_and_salary(), {true}, {});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(row->top.size(), c.top) << c.parties;
        Analytics answer;
        answer.spending = {*row};
        const std::string json = to_json(answer);
        // The comma before and the brace after make the match cover the whole value of rest, the
        // row's last key.
        EXPECT_NE(json.find(",\"rest\":" + (c.rest.empty() ? std::string("null") : c.rest) + "}"), std::string::npos)
            << c.parties << ": " << json;
        if (c.top > 0) {
            // Largest first: the party of 10 × n rubles leads.
            EXPECT_EQ(row->top.front().name, "кафе " + std::to_string(c.parties));
            // The eighth largest: кафе 3 of ten, кафе 1 of eight.
            EXPECT_EQ(row->top.back().name, "кафе " + std::to_string(c.parties - 7));
        }
    }
}

TEST(AnalyticsJson, EqualPartySumsKeepTheirOrderAndRowsGoByAbsoluteTotal) {
    view::analytics::CategorySums sums{"Кафе", {money("1")}, {}};
    // Equal sums leave the order to the input, so п8 and п9 are the ones gathered: 5 + 5 = 10.00.
    // Their counts give 2 + 2 = 4, so count adds up the parties' own counts and is not the number
    // of parties.
    for (int i = 0; i < 10; ++i) sums.parties.push_back({"п" + std::to_string(i), money("5"), 2});
    Result<CategoryRow> row = view::analytics::category_row(sums, cafe_and_salary(), {true}, {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->top.front().name, "п0");
    EXPECT_EQ(row->top.back().name, "п7");
    ASSERT_TRUE(row->rest);
    EXPECT_EQ(row->rest->rub, "10.00");
    EXPECT_EQ(row->rest->count, 4u);

    // Size without sign decides, so -500 leads; a and c tie at 300 and keep their order. The
    // category list is empty, and the rows still come out.
    Result<std::vector<CategoryRow>> rows = view::analytics::category_rows(
        {{"a", {money("300")}, {}}, {"b", {money("-500")}, {}}, {"c", {money("300")}, {}}}, {}, {true}, {});
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].name, "b");
    EXPECT_EQ((*rows)[1].name, "a");
    EXPECT_EQ((*rows)[2].name, "c");
}

TEST(AnalyticsJson, AverageDividesByMonthsWhenNoneIsFull) {
    view::analytics::CategorySums sums{"Кафе", {money("100"), money("50")}, {}};
    // No month is full, so all of them are used: 150 / 2 = 75. This also keeps the divisor from
    // being 0.
    Result<CategoryRow> row = view::analytics::category_row(sums, {}, {false, false}, {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->average, "75.00");
}

}  // namespace
}  // namespace korvelin::records
