// Each broker account's result by its stored operations, and "Всего" for all of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "invest/results.hpp"
#include "invest/stored_broker.hpp"
#include "support/db_builder.hpp"

namespace korvelin::invest {
namespace {

using testing::exec_sql;
using testing::must;
using testing::ymd;

const Day kToday = ymd(2024, 3, 20);
const Day kYearAgo = day::add_days(kToday, -365);

struct AccountResults : testing::StoredBroker {
    std::vector<records::InvestResult> build() { return must(results::build(db, kToday)); }
    // The one row of account A1 holding `ops`, valued at `value` today.
    records::InvestResult single(const std::vector<store::InvestOperation>& ops,
                                 const std::optional<std::string>& value = std::nullopt) {
        account("A1", "Брокерский");
        if (value) this->value("A1", kToday, *value);
        save(ops);
        auto rows = build();
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? records::InvestResult{} : rows.front();
    }
};

TEST_F(AccountResults, NoOperationsNoRows) {
    EXPECT_TRUE(build().empty());
    account("A1", "Брокерский");
    value("A1", kToday, "5000");
    EXPECT_TRUE(build().empty());
}

TEST_F(AccountResults, OneAccountHasNoTotalRow) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000")}, "1100");
    EXPECT_EQ(row.label, "Брокерский");
}

TEST_F(AccountResults, TotalRowSumsTheAccountsWithOperations) {
    account("A1", "Первый", ymd(2023, 1, 10));
    account("A2", "Второй", ymd(2023, 2, 10));
    account("A3", "Пустой", ymd(2023, 3, 10));
    value("A1", ymd(2024, 3, 18), "1100");
    value("A2", ymd(2024, 3, 19), "520.50");
    value("A3", ymd(2024, 3, 19), "9999");
    save({op("A1", kYearAgo, "INPUT", "1000"), op("A2", ymd(2023, 9, 1), "INPUT", "500"),
          op("A2", ymd(2023, 10, 1), "COUPON", "12.25")});

    const auto rows = build();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "Первый");
    EXPECT_EQ(rows[0].day, "2024-03-18");
    EXPECT_EQ(rows[1].label, "Второй");
    EXPECT_EQ(rows[1].coupons, "12.25");
    const auto& all = rows[2];
    EXPECT_EQ(all.label, "Всего");
    EXPECT_EQ(all.value, "1620.50");  // the third account's 9999 left out
    EXPECT_EQ(all.day, "2024-03-19");
    EXPECT_EQ(all.invested, "1500.00");
    EXPECT_EQ(all.coupons, "12.25");
    EXPECT_EQ(all.total, "120.50");
    EXPECT_EQ(all.since, day::iso(kYearAgo));
}

TEST_F(AccountResults, DepositAndValueAYearLater) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000")}, "1100");
    EXPECT_EQ(row.invested, "1000.00");
    EXPECT_EQ(row.withdrawn, "0.00");
    EXPECT_EQ(row.value, "1100.00");
    EXPECT_EQ(row.total, "100.00");
    EXPECT_EQ(row.price, "100.00");
    ASSERT_TRUE(row.total_pct);
    EXPECT_DOUBLE_EQ(*row.total_pct, 10.0);
    ASSERT_TRUE(row.xirr);
    EXPECT_NEAR(*row.xirr, 10.0, 1e-7);
    EXPECT_EQ(row.since, day::iso(kYearAgo));
    EXPECT_EQ(row.day, "2024-03-20");
}

TEST_F(AccountResults, WithdrawalGrowsWithdrawnAndEntersTheReturn) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "OUTPUT", "-300")}, "770");
    EXPECT_EQ(row.withdrawn, "300.00");
    EXPECT_EQ(row.total, "70.00");
    // 700 net in for a year, 770 back: 10 %.
    ASSERT_TRUE(row.xirr);
    EXPECT_NEAR(*row.xirr, 10.0, 1e-7);
}

TEST_F(AccountResults, PriceIsWhatIncomeAndCostsLeaveOfTheTotal) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "COUPON", "50"),
                             op("A1", kYearAgo, "DIVIDEND", "20"), op("A1", kYearAgo, "TAX", "-10"),
                             op("A1", kYearAgo, "BROKER_FEE", "-5")},
                            "1100");
    EXPECT_EQ(row.coupons, "50.00");
    EXPECT_EQ(row.dividends, "20.00");
    EXPECT_EQ(row.taxes, "-10.00");
    EXPECT_EQ(row.fees, "-5.00");
    EXPECT_EQ(row.total, "100.00");
    EXPECT_EQ(row.price, "45.00");
}

TEST_F(AccountResults, NoValuationCountsAsZero) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000")});
    EXPECT_EQ(row.value, "0.00");
    EXPECT_EQ(row.day, std::nullopt);
    EXPECT_EQ(row.total, "-1000.00");
    ASSERT_TRUE(row.total_pct);
    EXPECT_DOUBLE_EQ(*row.total_pct, -100.0);
    // Only money put in, nothing back: no return.
    EXPECT_EQ(row.xirr, std::nullopt);
}

TEST_F(AccountResults, NoDepositNoShareAndNoStart) {
    const auto row = single({op("A1", kYearAgo, "COUPON", "50")}, "50");
    EXPECT_EQ(row.invested, "0.00");
    EXPECT_EQ(row.total_pct, std::nullopt);
    EXPECT_EQ(row.since, std::nullopt);
    EXPECT_EQ(row.xirr, std::nullopt);
}

TEST_F(AccountResults, OnlyExecutedOperationsCountAndSecuritiesComingInAreDeposits) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", ymd(2022, 1, 1), "INPUT", "500", "CANCELED"),
                             op("A1", ymd(2022, 1, 1), "OUTPUT", "-200", "PROGRESS"),
                             op("A1", ymd(2023, 1, 5), "COUPON", "70", "CANCELED"),
                             op("A1", ymd(2023, 2, 1), "BUY", "-900"), op("A1", ymd(2023, 3, 1), "INPUT_SECURITIES", "0")},
                            "1100");
    EXPECT_EQ(row.invested, "1000.00");
    EXPECT_EQ(row.withdrawn, "0.00");
    EXPECT_EQ(row.coupons, "0.00");
    EXPECT_EQ(row.price, "100.00");
    EXPECT_EQ(row.since, "2023-03-01");
}

TEST_F(AccountResults, TextsRoundHalfToEvenAndLossesAreNegative) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "COUPON", "2.345"),
                             op("A1", kYearAgo, "DIVIDEND", "2.355")},
                            "800");
    EXPECT_EQ(row.coupons, "2.34");
    EXPECT_EQ(row.dividends, "2.36");
    ASSERT_TRUE(row.total_pct);
    EXPECT_DOUBLE_EQ(*row.total_pct, -20.0);
}

TEST_F(AccountResults, AnUnreadableStoredOperationFailsTheWholeList) {
    account("A1", "Брокерский");
    save({op("A1", kYearAgo, "INPUT", "1000")});
    exec_sql(db, "UPDATE invest_operation SET time = 'вчера'");
    auto rows = results::build(db, kToday);
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().find("время операции брокера"), std::string::npos) << rows.error();
}

}  // namespace
}  // namespace korvelin::invest
