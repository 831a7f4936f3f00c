// The views' walks over days and months end on the calendar type's last day instead of
// wrapping round past it (the commands never send such days; the views hold anyway).
#include <gtest/gtest.h>

#include <vector>

#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"
#include "view/analytics.hpp"
#include "view/capital.hpp"

namespace korvelin {
namespace {

using testing::must;

Day ymd(int y, unsigned m, unsigned d) { return day::from_ymd(y, m, d); }

TEST(FarDays, ViewWalksEndOnTheCalendarsLastDay) {
    const Day last = ymd(32767, 12, 31);
    const std::vector<view::analytics::MonthSpan> months = view::analytics::month_spans(ymd(32767, 11, 15), last);
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[1].first, ymd(32767, 12, 1));
    EXPECT_EQ(months[1].end, last);
    EXPECT_FALSE(months[1].partial);

    const std::vector<Day> samples = view::capital::sample_days(ymd(32767, 12, 1), last);
    ASSERT_EQ(samples.size(), 31u);
    EXPECT_EQ(samples.back(), last);

    testing::TestLedger ledger;
    ledger.account("t-bank/karta", "Карта", "K-1");
    const auto rows = must(view::accounts::history(ledger.db(), "t-bank/karta", ymd(32767, 12, 25), last));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().day, "+32767-12-31");
}

}  // namespace
}  // namespace korvelin
