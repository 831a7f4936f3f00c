/*
 * Checks how a day-by-day history of cash and securities is rebuilt from a list of operations and
 * stored prices. The tests work upwards: accrued interest from a coupon schedule, then the value
 * of one holding, then the whole series. The series replays executed operations from the first of
 * them to today, giving a point for each day, and values the quantities held at the latest close
 * known by then. The helpers fill in operations, coupons and price sources, and the sums are small
 * enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/history.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using testing::iso_day;
using testing::utc_moment;

Decimal dec(std::string_view text) { return *Decimal::parse(text); }

store::InvestOperation op(std::string kind, std::string_view day, std::string payment, std::string currency = "RUB",
                          std::optional<std::string> instrument = std::nullopt, std::int64_t quantity = 0,
                          std::string state = "EXECUTED", int hour = 10) {
    store::InvestOperation o;
    // The id is built from the kind before the kind is moved away below. Two operations of the
    // same kind, day and payment would share an id.
    o.id = kind + std::string(day) + payment;
    o.kind = std::move(kind);
    o.day = iso_day(day);
    // Needs the day set just above. At the default 10:00 UTC the moment falls on the same date in
    // Moscow.
    o.time = utc_moment(o.day, hour, 0, 0);
    o.payment = dec(payment);
    o.currency = std::move(currency);
    o.instrument = std::move(instrument);
    o.quantity = quantity;
    o.state = std::move(state);
    return o;
}

store::BondCoupon coupon(std::string_view day, std::string pay, std::int64_t period) {
    return {.instrument = "B", .number = 0, .day = iso_day(day), .pay = dec(pay), .currency = "rub", .kind = "", .period = period};
}

// The bond half of the source is what marks an instrument as a bond; the shares below pass nullopt
// there and are valued at the plain close.
invest::history::PriceSource bond_source(std::map<Day, Decimal> closes, std::optional<Decimal> nominal,
                                         std::vector<store::BondCoupon> coupons) {
    store::BondInfo info;
    info.uid = "B";
    info.nominal = nominal;
    return {std::move(closes), std::pair{info, std::move(coupons)}};
}

TEST(BrokerDailyHistory, BondIsCloseOfNominalPlusAccruedTimesQuantity) {
    // Coupon of 36.9 over 90 days, 30 days into the period: 12.3 accrued.
    invest::history::HistoryPrices prices;
    // 90 days back from 30 May is 1 March, so 31 March is 30 days in: 36.9 × 30 / 90 = 12.3.
    prices["B"] = bond_source({{iso_day("2024-03-01"), dec("98.5")}}, dec("1000"),
                              {coupon("2024-05-30", "36.9", 90)});
    EXPECT_EQ(invest::history::accrued_interest(prices["B"].bond->second, iso_day("2024-03-31")), dec("12.3"));
    auto value = invest::history::holding_value(prices, "B", 3, iso_day("2024-03-31"));
    ASSERT_TRUE(value);
    // The close is a percentage of the nominal, and the one from 1 March still serves on the 31st:
    // 98.5% of 1000 is 985, plus 12.3 is 997.3, times 3 is 2991.90.
    EXPECT_EQ(value->round_dp(2), dec("2991.90"));

    // Without a stored nominal the bond is worth its close of 1000.
    prices["B"] = bond_source({{iso_day("2024-03-01"), dec("98.5")}}, std::nullopt, {});
    // There are no coupons either, so it is 985 × 2 with nothing accrued.
    EXPECT_EQ(*invest::history::holding_value(prices, "B", 2, iso_day("2024-03-31")), dec("1970"));
}

TEST(BrokerDailyHistory, AccruedInterestAtPeriodEdgesAndFloatingPay) {
    // The two periods meet: the first runs from 1 to 31 January, the second from 31 January to 1
    // March, 30 days each in a leap year. The zero pay of the second stands for an amount not yet
    // known.
    const std::vector<store::BondCoupon> coupons = {coupon("2024-01-31", "30", 30), coupon("2024-03-01", "0", 30)};
    // The first day of a period accrues nothing; the coupon day itself starts the next period.
    EXPECT_EQ(invest::history::accrued_interest(coupons, iso_day("2024-01-01")), dec("0"));
    EXPECT_EQ(invest::history::accrued_interest(coupons, iso_day("2024-01-31")), dec("0"));
    // A floating coupon not fixed yet accrues at the earlier pay: 30 × 15 / 30.
    EXPECT_EQ(invest::history::accrued_interest(coupons, iso_day("2024-02-15")), dec("15"));
    // Outside every period: nothing.
    EXPECT_EQ(invest::history::accrued_interest(coupons, iso_day("2024-03-05")), dec("0"));
}

TEST(BrokerDailyHistory, CashQuantitiesRepaymentAndCarriedCloses) {
    invest::history::HistoryPrices prices;
    prices["B"] = bond_source({{iso_day("2024-03-01"), dec("100")}}, dec("1000"), {});
    // Friday's close only: the weekend carries it.
    prices["S"] = {{{iso_day("2024-03-01"), dec("250")}}, std::nullopt};
    prices["U"] = {{{iso_day("2024-03-01"), dec("12.5")}}, std::nullopt};
    // The cancelled purchase must change neither cash nor quantity. The repayment brings in 2000
    // and takes the two bonds away, although its quantity is given as a positive number.
    const std::vector<store::InvestOperation> ops = {
        op("INPUT", "2024-03-01", "10000"),
        op("BUY", "2024-03-01", "-2000", "RUB", "B", 2),
        op("BUY", "2024-03-01", "-500", "RUB", "S", 2),
        op("BUY", "2024-03-01", "-1000", "RUB", "S", 4, "CANCELED"),
        // Foreign money moves the quantity, never the rouble cash; valued in its own currency.
        op("BUY", "2024-03-02", "-125", "USD", "U", 10),
        op("BOND_REPAYMENT_FULL", "2024-03-03", "2000", "RUB", "B", 2),
    };
    const auto points = invest::history::build(ops, prices, iso_day("2024-03-04"));
    ASSERT_EQ(points.size(), 4u);
    // Cash on the first day is 10000 − 2000 − 500. Securities are 2 × 1000 + 2 × 250 = 2500, then
    // 10 × 12.5 more on the 2nd. On the 3rd the bonds leave and 500 + 125 remains. The 4th has no
    // operations and repeats the day before.
    const std::vector<std::array<std::string, 3>> expected = {
        {"2024-03-01", "7500.00", "2500.00"},
        {"2024-03-02", "7500.00", "2625.00"},
        {"2024-03-03", "9500.00", "625.00"},
        {"2024-03-04", "9500.00", "625.00"},
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(day::iso(points[i].day), expected[i][0]);
        EXPECT_EQ(points[i].cash, dec(expected[i][1]));
        EXPECT_EQ(points[i].securities, dec(expected[i][2]));
    }
}

TEST(BrokerDailyHistory, NothingExecutedOrAFirstDayAfterTodayGivesNoPoints) {
    const invest::history::HistoryPrices prices;
    // A cancelled operation does not open the history, so there is no first day to start from.
    EXPECT_TRUE(invest::history::build({op("INPUT", "2024-03-01", "5", "RUB", std::nullopt, 0, "CANCELED")}, prices,
                                       iso_day("2024-03-05"))
                    .empty());
    EXPECT_TRUE(invest::history::build({op("INPUT", "2024-03-06", "5")}, prices, iso_day("2024-03-05")).empty());
    // A share bought before its first close has no value until that close.
    invest::history::HistoryPrices later;
    later["S"] = {{{iso_day("2024-03-03"), dec("10")}}, std::nullopt};
    const auto points =
        invest::history::build({op("BUY", "2024-03-01", "-10", "RUB", "S", 1)}, later, iso_day("2024-03-03"));
    // The series starts on the day of the purchase, not on that of the first close, and the days
    // without a price count the share as zero.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].securities, dec("0"));
    EXPECT_EQ(points[2].securities, dec("10"));
}

}  // namespace
}  // namespace korvelin
