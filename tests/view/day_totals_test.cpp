// The days of a feed page carry their whole day: the rows cut off by the page's limit
// still count in the day's sum and number.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/operations.hpp"

namespace korvelin::view::operations {
namespace {

using records::OpsPage;
using records::OpsQuery;
using testing::march;
using testing::must;
using testing::TestLedger;

constexpr const char* kCard = "40817810000000011111";
constexpr const char* kSave = "40817810000000022222";
constexpr const char* kUsd = "40817840000000033333";

struct FiguresAgreeDayHeading : ::testing::Test {
    FiguresAgreeDayHeading() {
        ledger.account("t-bank/card", "Карта", kCard);
        ledger.account("alfa/save", "Копилка", kSave);
        ledger.account("t-bank/usd", "Доллары", kUsd, "USD");
    }

    OpsPage page(std::size_t limit) {
        OpsQuery q;
        q.start = "2024-03-01";
        q.end = "2024-03-31";
        q.limit = limit;
        const ledger::Book book = ledger.book();
        return must(build(ledger.db(), book, q));
    }

    // Ten operations on the 30th, newest first by time: spending, an income, an own
    // transfer and a cancelled pair, so the last rows differ in what they add.
    void busy_day() {
        const std::vector<std::pair<std::string, std::int64_t>> spent = {
            {"Кофе", -25000}, {"Обед", -61000}, {"Такси", -43000}, {"Аптека", -120050}, {"Книги", -99000},
        };
        int minute = 59;
        for (const auto& [text, kopecks] : spent) ledger.op(kCard, march(30), kopecks, text).time = ::fmt::format("20:{}", minute--);
        ledger.op(kCard, march(30), 500000, "Поступление от ООО Ромашка").time = "12:00";
        ledger.op(kCard, march(30), -1000000, "Перевод себе").time = "11:00";
        ledger.op(kSave, march(30), 1000000, "Перевод себе зачисление").time = "11:00";
        ledger.op(kCard, march(30), -777000, "Оплата в SHOP777").time = "10:00";
        ledger.op(kCard, march(30), 777000, "Отмена операции SHOP777").time = "09:30";
        ledger.op(kCard, march(30), -206100, "Электроника").time = "09:00";
    }

    TestLedger ledger;
};

TEST_F(FiguresAgreeDayHeading, LatestDayCountsRowsPastTheCut) {
    busy_day();
    ledger.op(kCard, march(29), -10000, "Вчерашний кофе");
    const OpsPage full = page(500);
    ASSERT_EQ(full.items.size(), 11u);  // the transfer shows once, with its other leg

    const OpsPage cut = page(8);
    ASSERT_EQ(cut.items.size(), 8u);
    ASSERT_EQ(cut.days.size(), 1u);
    const records::OpsDay& day = cut.days.front();
    EXPECT_EQ(day.date, march(30));
    EXPECT_EQ(day.count, 10u);
    // −250.00 −610.00 −430.00 −1 200.50 −990.00 +5 000.00 −2 061.00; the transfer and the
    // cancelled pair count nothing.
    EXPECT_EQ(day.sum_rub, "-541.50");
    EXPECT_FALSE(day.approx);
    EXPECT_EQ(cut.days, (std::vector<records::OpsDay>{full.days.front()}));
}

TEST_F(FiguresAgreeDayHeading, ADaySplitAcrossPagesIsWholeOnEachPage) {
    busy_day();
    ledger.op(kCard, march(29), -10000, "Вчерашний кофе");
    ledger.op(kCard, march(29), -20000, "Вчерашний обед");
    ledger.op(kUsd, march(28), -1000, "Coffee");
    ledger.rate("USD", march(1), "90.00");

    const OpsPage all = page(500);
    ASSERT_EQ(all.days.size(), 3u);
    EXPECT_EQ(all.days[1], (records::OpsDay{.date = march(29), .sum_rub = "-300.00", .approx = false, .count = 2}));
    EXPECT_EQ(all.days[2], (records::OpsDay{.date = march(28), .sum_rub = "-900.00", .approx = true, .count = 1}));

    // Eleven rows: the 30th whole and one row of the 29th.
    const OpsPage first = page(11);
    ASSERT_EQ(first.days.size(), 2u);
    EXPECT_EQ(first.days[0], all.days[0]);
    EXPECT_EQ(first.days[1], all.days[1]);

    // One row: only the 30th, still whole.
    const OpsPage one = page(1);
    EXPECT_EQ(one.days, (std::vector<records::OpsDay>{all.days[0]}));

    EXPECT_TRUE(page(0).days.empty());
}

}  // namespace
}  // namespace korvelin::view::operations
