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

// A fixed day passed to the build, so the results do not depend on the clock.
const Day kToday = ymd(2024, 3, 20);
// Exactly 365 days back, which is 21 March 2023 because the span includes 29 February 2024. A gain
// of 10 % over it is therefore a yearly return of 10 %.
const Day kYearAgo = day::add_days(kToday, -365);

// Adds the build under test to the stored broker data. Tests store accounts, valuations and
// operations first, then call build() and compare the rows' texts.
struct AccountResults : testing::StoredBroker {
    std::vector<records::InvestResult> build() { return must(results::build(db, kToday)); }
    // The one row of account A1 holding `ops`, valued at `value` today.
    records::InvestResult single(const std::vector<store::InvestOperation>& ops,
                                 const std::optional<std::string>& value = std::nullopt) {
        account("A1", "Брокерский");
        // The parameter hides the fixture's member of the same name, hence this->. Without a value
        // the account gets no valuation at all, which is different from a valuation of 0.
        if (value) this->value("A1", kToday, *value);
        save(ops);
        auto rows = build();
        // Also proves for each caller that a lone account brings no total row.
        EXPECT_EQ(rows.size(), 1u);
        // An empty row is returned after a failed check, as front() on an empty vector is
        // undefined.
        return rows.empty() ? records::InvestResult{} : rows.front();
    }
};

// A row needs operations: an account that has only a valuation still gives none.
TEST_F(AccountResults, NoOperationsNoRows) {
    EXPECT_TRUE(build().empty());
    account("A1", "Брокерский");
    value("A1", kToday, "5000");
    EXPECT_TRUE(build().empty());
}

// The size check is in single(); here the label shows that the one row is the account's own and
// not the total.
TEST_F(AccountResults, OneAccountHasNoTotalRow) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000")}, "1100");
    EXPECT_EQ(row.label, "Брокерский");
}

// The third account has a valuation but no operations, so it gets no row and its 9999 stays out of
// the total.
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
    // The later of the two valuation days, 18 and 19 March.
    EXPECT_EQ(all.day, "2024-03-19");
    EXPECT_EQ(all.invested, "1500.00");
    EXPECT_EQ(all.coupons, "12.25");
    // 1620.50 less the 1500 paid in. The coupon of 12.25 is not added on top, since the valuation
    // already contains it.
    EXPECT_EQ(all.total, "120.50");
    // The earliest deposit of the two accounts.
    EXPECT_EQ(all.since, day::iso(kYearAgo));
}

// The simplest case: 1000 in, 1100 now. The total is 1100 - 1000 = 100, and with no income or
// costs all of it is price.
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
    // The return is in percent, not a fraction. It is found numerically, hence the tolerance.
    EXPECT_NEAR(*row.xirr, 10.0, 1e-7);
    EXPECT_EQ(row.since, day::iso(kYearAgo));
    EXPECT_EQ(row.day, "2024-03-20");
}

// The outflow is stored as -300 but shown as 300.00 withdrawn. The total adds it back: 770 + 300 -
// 1000 = 70.
TEST_F(AccountResults, WithdrawalGrowsWithdrawnAndEntersTheReturn) {
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "OUTPUT", "-300")}, "770");
    EXPECT_EQ(row.withdrawn, "300.00");
    EXPECT_EQ(row.total, "70.00");
    // 700 net in for a year, 770 back: 10 %.
    ASSERT_TRUE(row.xirr);
    EXPECT_NEAR(*row.xirr, 10.0, 1e-7);
}

// The total stays 1100 - 1000 = 100 whatever the income was. Income and costs make 50 + 20 - 10 -
// 5 = 55, which leaves 45 for the price. Taxes and fees keep their minus sign.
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

// Without the broker's valuation the account counts at what its operations left on it,
// as the ledger and the daily history value it: its executed roubles by today and its
// securities on the latest history day by today; never at 0.
TEST_F(AccountResults, NoValuationCountsTheValueByOperations) {
    struct Case {
        const char* name;
        std::vector<store::InvestOperation> ops;
        bool history;  // securities of 950 from a year ago on, 5000 after today
        const char* value;
        const char* total;
        double total_pct;
    };
    // Data dated one day after today checks the upper limit of both the operations and the
    // history.
    const Day tomorrow = day::add_days(kToday, 1);
    // With securities, the cash is 1000 - 900 - 1 = 99, and 99 + 950 = 1049; the 5000 of tomorrow
    // must not be taken. In the last case the cancelled 300, the dollar dividend and tomorrow's
    // 200 stay out of the value of 1000. Tomorrow's deposit does count as paid in, so the total is
    // 1000 - 1200 = -200.
    const std::vector<Case> cases = {
        {"a deposit alone", {op("A1", kYearAgo, "INPUT", "1000")}, false, "1000.00", "0.00", 0.0},
        {"cash spent on securities held",
         {op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "BUY", "-900"), op("A1", kYearAgo, "BROKER_FEE", "-1")},
         true, "1049.00", "49.00", 4.9},
        {"only executed roubles by today",
         {op("A1", kYearAgo, "INPUT", "1000"), op("A1", kYearAgo, "INPUT", "300", "CANCELED"),
          op("A1", kYearAgo, "DIVIDEND", "7", "EXECUTED", "USD"), op("A1", tomorrow, "INPUT", "200")},
         false, "1000.00", "-200.00", -200.0 / 1200.0 * 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the case before are deleted first;
        // otherwise its operations would add to this one's.
        exec_sql(db, "DELETE FROM invest_operation; DELETE FROM invest_history; DELETE FROM invest_account;");
        account("A1", "ИИС");
        if (c.history)
            must(store::invest_history::replace_history(
                db, "A1", {{kYearAgo, testing::dec("99"), testing::dec("950")}, {kToday, testing::dec("99"), testing::dec("950")},
                           {tomorrow, testing::dec("0"), testing::dec("5000")}}));
        save(c.ops);
        auto rows = build();
        ASSERT_EQ(rows.size(), 1u);
        const auto& row = rows.front();
        EXPECT_EQ(row.value, c.value);
        // No day is shown, as the value does not come from a valuation of the broker.
        EXPECT_EQ(row.day, std::nullopt);
        EXPECT_EQ(row.total, c.total);
        ASSERT_TRUE(row.total_pct);
        // A share such as -200 / 1200 has no exact binary value, so it is compared within a
        // tolerance.
        EXPECT_NEAR(*row.total_pct, c.total_pct, 1e-9);
    }
}

// The total row counts such an account at the same value.
TEST_F(AccountResults, TheTotalCountsAnAccountWithoutValuationByItsOperations) {
    // The valued account gives 9000 against 10000 paid in, the other one its own deposit of 500.
    // Together that is 9500 - 10500 = -1000; counting the second at 0 would show -1500.
    account("A1", "Брокерский", ymd(2023, 1, 10));
    account("B", "ИИС", ymd(2023, 2, 10));
    value("A1", ymd(2024, 3, 18), "9000");
    save({op("A1", kYearAgo, "INPUT", "10000"), op("B", kYearAgo, "INPUT", "500")});
    const auto rows = build();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].label, "ИИС");
    EXPECT_EQ(rows[1].value, "500.00");
    EXPECT_EQ(rows[1].total, "0.00");
    EXPECT_EQ(rows[2].value, "9500.00");
    EXPECT_EQ(rows[2].total, "-1000.00");
    // Only the first account has a valuation day, so the total takes that one.
    EXPECT_EQ(rows[2].day, "2024-03-18");
}

// A coupon is income and not a deposit. With nothing paid in there is no base for a percentage, no
// first deposit to date the start from and no outlay for a yearly return, so all three are empty
// and not 0.
TEST_F(AccountResults, NoDepositNoShareAndNoStart) {
    const auto row = single({op("A1", kYearAgo, "COUPON", "50")}, "50");
    EXPECT_EQ(row.invested, "0.00");
    EXPECT_EQ(row.total_pct, std::nullopt);
    EXPECT_EQ(row.since, std::nullopt);
    EXPECT_EQ(row.xirr, std::nullopt);
}

TEST_F(AccountResults, OnlyExecutedOperationsCountAndSecuritiesComingInAreDeposits) {
    // The cancelled and unfinished operations are dated before the others, so counting one of them
    // would move the start as well as the sums.
    const auto row = single({op("A1", kYearAgo, "INPUT", "1000"), op("A1", ymd(2022, 1, 1), "INPUT", "500", "CANCELED"),
                             op("A1", ymd(2022, 1, 1), "OUTPUT", "-200", "PROGRESS"),
                             op("A1", ymd(2023, 1, 5), "COUPON", "70", "CANCELED"),
                             op("A1", ymd(2023, 2, 1), "BUY", "-900"), op("A1", ymd(2023, 3, 1), "INPUT_SECURITIES", "0")},
                            "1100");
    EXPECT_EQ(row.invested, "1000.00");
    EXPECT_EQ(row.withdrawn, "0.00");
    EXPECT_EQ(row.coupons, "0.00");
    EXPECT_EQ(row.price, "100.00");
    // Securities coming in start the account on 1 March 2023, ahead of the cash deposit of 21
    // March, while their payment of 0 leaves the invested sum alone. The purchase of 1 February is
    // earlier still but is no deposit.
    EXPECT_EQ(row.since, "2023-03-01");
}

// Both coupons and dividends end in a 5 at the third decimal: 2.345 goes down to the even 2.34,
// and 2.355 goes up to the even 2.36. The share is (800 - 1000) / 1000 = -20 %.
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
    // Written by plain SQL to get a time into the table that cannot be read as one.
    exec_sql(db, "UPDATE invest_operation SET time = 'вчера'");
    // Called directly and not through the fixture's build(), because the error itself is what is
    // checked. One bad row must fail the build, as results without it would be wrong with no sign
    // of it.
    auto rows = results::build(db, kToday);
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().find("время операции брокера"), std::string::npos) << rows.error();
}

}  // namespace
}  // namespace korvelin::invest
