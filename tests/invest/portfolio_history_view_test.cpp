// The daily value of all broker accounts beside the money put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/history_view.hpp"
#include "invest/stored_broker.hpp"
#include "support/db_builder.hpp"

namespace korvelin::invest {
namespace {

using testing::exec_sql;
using testing::march;
using testing::must;

// Stores broker accounts, daily history rows and operations in a test database and reads back one
// line per day from history_view. The history rows decide which days are listed and what the
// accounts were worth; the operations supply the money put in. view() unwraps the result for tests
// that expect success, so the failure test calls history_view directly.
struct PortfolioHistoryView : testing::StoredBroker {
    std::vector<records::InvestHistoryDay> view() { return must(history_view(db)); }
};

TEST_F(PortfolioHistoryView, NothingStoredIsEmpty) {
    EXPECT_TRUE(view().empty());
    account("A1", "Брокерский");
    // An operation alone lists no day; without history rows there is no value to show beside it.
    save({op("A1", march(1), "INPUT", "1000")});
    EXPECT_TRUE(view().empty());
}

TEST_F(PortfolioHistoryView, DaysOfEveryAccountWithTheLatestRowCarried) {
    account("A1", "Первый");
    account("A2", "Второй");
    account("A3", "Без истории");
    history("A1", march(1), march(3), "100", "200.10");
    history("A2", march(2), march(5), "10", "20");
    // Changing A1's last row shows which one is carried: 4 and 5 March must repeat 150, not 100.
    // With A2's 10 that makes 160 in cash. A2 adds nothing on 1 March, before its first row.
    exec_sql(db, "UPDATE invest_history SET cash = '150' WHERE account = 'A1' AND day = '2024-03-03'");

    const auto days = view();
    ASSERT_EQ(days.size(), 5u);
    const std::vector<records::InvestHistoryDay> expected = {
        {"2024-03-01", "300.10", "100.00", "200.10", "0.00"},
        {"2024-03-02", "330.10", "110.00", "220.10", "0.00"},
        {"2024-03-03", "380.10", "160.00", "220.10", "0.00"},
        {"2024-03-04", "380.10", "160.00", "220.10", "0.00"},
        {"2024-03-05", "380.10", "160.00", "220.10", "0.00"},
    };
    EXPECT_EQ(days, expected);
}

TEST_F(PortfolioHistoryView, InvestedIsNetRoubleDepositsOfAllAccountsSoFar) {
    account("A1", "Первый");
    account("A2", "Без истории");
    history("A1", march(5), march(9), "0", "0");
    // The running sum goes 1000, 1000, 1250, -750, -650. The dollar, cancelled and coupon entries
    // of 6 March add nothing, while A2's 250 counts although that account has no history.
    // Withdrawals are stored as negative payments, and the sum may fall below zero.
    save({op("A1", march(1), "INPUT", "1000"),  // before the first listed day
          op("A1", march(6), "INPUT", "500", "EXECUTED", "USD"), op("A1", march(6), "INPUT", "400", "CANCELED"),
          op("A1", march(6), "COUPON", "70"), op("A2", march(7), "INP_MULTI", "250"),
          op("A1", march(8), "OUTPUT", "-2000"), op("A1", march(9), "INPUT", "100")});
    std::vector<std::string> invested;
    for (const auto& d : view()) invested.push_back(d.invested);
    EXPECT_EQ(invested, (std::vector<std::string>{"1000.00", "1000.00", "1250.00", "-750.00", "-650.00"}));
}

TEST_F(PortfolioHistoryView, EachAmountIsRoundedByItself) {
    account("A1", "Первый");
    // The value is summed first, 0.005 + 0.005 = 0.01, while each part alone rounds half to even
    // and gives 0.00. The shown parts therefore need not add up to the shown value.
    history("A1", march(1), march(1), "0.005", "0.005");
    const auto days = view();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].value, "0.01");
    EXPECT_EQ(days[0].cash, "0.00");
    EXPECT_EQ(days[0].securities, "0.00");
}

TEST_F(PortfolioHistoryView, AnUnreadableOperationFailsTheView) {
    account("A1", "Первый");
    history("A1", march(1), march(2), "1", "1");
    save({op("A1", march(1), "INPUT", "1000")});
    // Only the time is spoiled, yet the whole view fails instead of leaving the operation out,
    // which would understate the money put in.
    exec_sql(db, "UPDATE invest_operation SET time = 'вчера'");
    auto days = history_view(db);
    ASSERT_FALSE(days);
    EXPECT_NE(days.error().find("время операции брокера"), std::string::npos) << days.error();
}

}  // namespace
}  // namespace korvelin::invest
