// The investment screen from the stored broker rows: accounts, positions valued on each
// account's latest day, bond cards and the analytics over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/broker_world.hpp"
#include "view/invest_view.hpp"

namespace korvelin::view {
namespace {

using testing::iso_day;
using testing::must;

// The clock is pinned so that every derived date can be written out: the month table starts in
// this month and the yearly coupon sum counts from this day. Moving it shifts the expected months,
// indexes and sums below.
const Day kToday = iso_day("2025-05-20");

class PortfolioView : public ::testing::Test {
protected:
    // Flushes the world's ledger before the book and the database are read, so both see the rows
    // the test has just described. The book is loaded anew on each call, and a test may therefore
    // call this more than once.
    records::InvestView view(bool connected = false) {
        world_.ledger.flush();
        const ledger::Book book = world_.ledger.book();
        return must(invest_view(world_.ledger.db(), book, connected, kToday));
    }
    // Joins account name, instrument and value of each position into one string, in the view's own
    // order, so that a single comparison checks the valuation and the sorting together.
    std::vector<std::string> values(const records::InvestView& v) {
        std::vector<std::string> out;
        for (const auto& p : v.positions) out.push_back(p.account + " " + p.uid + " " + p.value);
        return out;
    }

    testing::BrokerWorld world_;
};

// An empty store is a valid state and not an error: optional parts are absent, lists are empty,
// and only the month table is filled, since it depends on the date and not on holdings.
TEST_F(PortfolioView, WithoutAnAccountEverythingIsEmptyButTheMonths) {
    const records::InvestView v = view(true);
    EXPECT_TRUE(v.connected);
    EXPECT_EQ(v.token_place, "хранилище секретов системы");
    EXPECT_TRUE(v.accounts.empty());
    EXPECT_TRUE(v.positions.empty());
    EXPECT_FALSE(v.as_of);
    EXPECT_TRUE(v.history.empty());
    const records::InvestAnalytics& a = v.analytics;
    EXPECT_FALSE(a.summary);
    EXPECT_FALSE(a.hold);
    EXPECT_TRUE(a.years.empty());
    EXPECT_TRUE(a.risk.empty());
    EXPECT_TRUE(a.iis.empty());
    EXPECT_TRUE(a.results.empty());
    EXPECT_TRUE(a.structure.empty());
    EXPECT_TRUE(a.warnings.empty());
    // The current month and the 23 after it: eight months of 2025, twelve of 2026 and four of
    // 2027, which ends at April 2027.
    ASSERT_EQ(a.months.size(), 24u);
    EXPECT_EQ(a.months.front().month, "2025-05");
    EXPECT_EQ(a.months.back().month, "2027-04");
    // The amounts are strings, so the plus joins them: "0.00" and "0.00" give "0.000.00", which
    // checks both columns at once.
    for (const auto& m : a.months) EXPECT_EQ(m.coupons + m.principal, "0.000.00");
    // The same empty store gives the other answer here, so the flag comes from the argument and
    // not from the stored rows.
    EXPECT_FALSE(view(false).connected);
}

// Position figures are given as quantity, price, accrued interest, average price and expected
// yield; the trailing ones may be left out. The four rows cover a full set, a short one, a
// quantity that is no number, and a missing price on an instrument that was never described.
TEST_F(PortfolioView, PositionsAreValuedAndReadAsStored) {
    world_.account("A", "Брокерский")
        .value("A", "2025-05-19", "5000")
        .instrument("sh", "SHR", "Акция", "share")
        .instrument("fund", "FND", "Фонд", "etf")
        .instrument("odd", "ODD", "Странная", "share")
        .position("A", "2025-05-19", "sh", "share", {"3", "101.5", "12.34", "90.1", "-4.5"})
        .position("A", "2025-05-19", "fund", "etf", {"10.000000000", "2"})
        .position("A", "2025-05-19", "odd", "share", {"abc", "7"})
        .position("A", "2025-05-19", "lost", "currency", {"2.5", std::nullopt});
    const records::InvestView v = view();
    ASSERT_EQ(v.positions.size(), 4u);
    const records::PositionRow& share = v.positions[0];
    // Accrued interest is added per piece before multiplying: 3 × (101.5 + 12.34) = 341.52.
    EXPECT_EQ(share.value, "341.52");
    EXPECT_EQ(share.quantity, "3");
    EXPECT_EQ(share.price, "101.5");
    EXPECT_EQ(share.nkd, "12.34");
    EXPECT_EQ(share.average, "90.1");
    EXPECT_EQ(share.expected_yield, "-4.5");
    EXPECT_EQ(share.ticker, "SHR");
    EXPECT_EQ(share.account, "Брокерский");
    EXPECT_FALSE(share.bond);
    EXPECT_FALSE(share.hold);
    const records::PositionRow& fund = v.positions[1];
    // Trailing zeros of the stored quantity are dropped for display, while the value keeps two
    // decimals: 10 × 2 = "20.00".
    EXPECT_EQ(fund.quantity, "10");
    EXPECT_EQ(fund.value, "20.00");
    EXPECT_FALSE(fund.nkd);
    // Not a number and no price both count as nothing; ties keep the query's order.
    std::vector<std::string> rest{v.positions[2].uid, v.positions[3].uid};
    // Both remaining rows are worth nothing, so their mutual order is left open: the names are
    // sorted before comparing, and each row is then looked up by its uid.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"lost", "odd"}));
    for (std::size_t i = 2; i < 4; ++i) EXPECT_EQ(v.positions[i].value, "0.00");
    const auto odd = v.positions[2].uid == "odd" ? v.positions[2] : v.positions[3];
    EXPECT_EQ(odd.quantity, "0");
    const auto lost = v.positions[2].uid == "lost" ? v.positions[2] : v.positions[3];
    EXPECT_EQ(lost.ticker, "");
    // Without an instrument row the uid stands in for the name, and the ticker stays empty.
    EXPECT_EQ(lost.name, "lost");
    EXPECT_FALSE(lost.maturity);
    // A missing price stays absent on the screen although it counts as zero in the value; the
    // quantity is still shown.
    EXPECT_FALSE(lost.price);
    EXPECT_EQ(lost.quantity, "2.5");
    EXPECT_EQ(v.as_of, "2025-05-19");
    ASSERT_EQ(v.accounts.size(), 1u);
    // The account total is the stored 5000 and not the sum of its positions, which would be 341.52
    // + 20.00 = 361.52.
    EXPECT_EQ(v.accounts[0], (records::InvestAccountRow{"Брокерский", "брокерский", "5000.00", "rub", "2025-05-19",
                                                        "2025-05-19T10:00:00+00:00", 0}));
}

// Two positions are worth 300 in different accounts. The one in the first account leads, yet that
// account's position of 100 still comes last, so value outranks account order.
TEST_F(PortfolioView, LargerValueFirstAndTiesInAccountOrder) {
    world_.account("A", "Первый", "брокерский", "2020-01-01")
        .account("B", "Второй", "брокерский", "2021-01-01")
        .value("A", "2025-05-19", "1")
        .value("B", "2025-05-19", "1")
        .instrument("x", "X", "Икс", "share")
        .instrument("y", "Y", "Игрек", "share")
        .position("A", "2025-05-19", "x", "share", {"1", "100"})
        .position("A", "2025-05-19", "y", "share", {"3", "100"})
        .position("B", "2025-05-19", "x", "share", {"3", "100"});
    EXPECT_EQ(values(view()), (std::vector<std::string>{"Первый y 300.00", "Второй x 300.00", "Первый x 100.00"}));
}

// The days overlap on purpose. One common latest day, 2025-05-12, would lose the first account,
// and the shared day 2025-05-10 would take 8 pieces for the second instead of 1.
TEST_F(PortfolioView, EachAccountShowsItsOwnLatestDay) {
    world_.account("A", "Первый", "брокерский", "2020-01-01")
        .account("B", "Второй", "брокерский", "2021-01-01")
        .account("C", "Пустой", "инвесткопилка", "2022-01-01")
        .value("A", "2025-05-08", "1")
        .value("A", "2025-05-10", "1")
        .value("B", "2025-05-10", "1")
        .value("B", "2025-05-12", "1")
        .instrument("x", "X", "Икс", "share")
        .position("A", "2025-05-08", "x", "share", {"9", "100"})
        .position("A", "2025-05-10", "x", "share", {"2", "100"})
        .position("B", "2025-05-10", "x", "share", {"8", "100"})
        .position("B", "2025-05-12", "x", "share", {"1", "100"});
    const records::InvestView v = view();
    EXPECT_EQ(values(v), (std::vector<std::string>{"Первый x 200.00", "Второй x 100.00"}));
    // The date of the whole screen is the latest among the accounts' own days, even though the
    // first account is valued two days earlier.
    EXPECT_EQ(v.as_of, "2025-05-12");
    ASSERT_EQ(v.accounts.size(), 3u);
    EXPECT_EQ(v.accounts[2].name, "Пустой");
    // No portfolio loaded: valued by its operations, of which it has none.
    EXPECT_EQ(v.accounts[2].value, std::optional<std::string>("0.00"));
    EXPECT_TRUE(v.accounts[2].by_operations);
    EXPECT_FALSE(v.accounts[2].day);
    EXPECT_FALSE(v.accounts[2].synced);
    // The code is in upper case here, whereas the account with a stored value in the test above
    // shows "rub" as stored.
    EXPECT_EQ(v.accounts[2].currency, std::optional<std::string>("RUB"));
    EXPECT_FALSE(v.accounts[0].by_operations);
}

// The instrument row alone gives the type, name and maturity, but no coupon schedule. The purchase
// is stored too, which shows that an outcome needs the bond data and not just operations.
TEST_F(PortfolioView, ABondWithoutBondDataCountsOnlyInTheStructure) {
    world_.account("A", "Брокерский")
        .value("A", "2025-05-19", "1")
        .instrument("b", "BND", "Лес 1P1", "bond", "2027-01-01")
        .position("A", "2025-05-19", "b", "bond", {"2", "990", "10"})
        .op("A", "2025-01-10", "BUY", "-1980", "b", "EXECUTED", "RUB", 2);
    const records::InvestView v = view();
    ASSERT_EQ(v.positions.size(), 1u);
    EXPECT_FALSE(v.positions[0].bond);
    EXPECT_FALSE(v.positions[0].hold);
    EXPECT_EQ(v.positions[0].maturity, "2027-01-01");
    // 2 × (990 + 10): accrued interest counts even when there is no bond card.
    EXPECT_EQ(v.positions[0].value, "2000.00");
    const records::InvestAnalytics& a = v.analytics;
    EXPECT_FALSE(a.summary);
    EXPECT_TRUE(a.years.empty());
    EXPECT_FALSE(a.hold);
    EXPECT_TRUE(a.risk.empty());
    ASSERT_FALSE(a.structure.empty());
    EXPECT_EQ(a.structure[0].items, (std::vector<records::StructureItem>{{"Корпоративные облигации", "2000.00", 100.0}}));
    ASSERT_EQ(a.structure.size(), 5u);  // the bond blocks count it too
}

// Two accounts of one name hold the same bond, bought at different prices: each keeps
// its own outcome.
TEST_F(PortfolioView, SameNamedAccountsEachCountTheirOwnBond) {
    world_.account("A", "Брокерский", "брокерский", "2020-01-01")
        .account("B", "Брокерский", "брокерский", "2021-01-01")
        .value("A", "2025-05-19", "1")
        .value("B", "2025-05-19", "1")
        .instrument("b", "BND", "Северный Лес БО-003P-05", "bond", "2026-11-20", "TQCB")
        .bond("b", "2026-11-20", {"2025-11-20", "2026-05-20", "2026-11-20"})
        .position("A", "2025-05-19", "b", "bond", {"2", "1000", "5", "950"})
        .position("B", "2025-05-19", "b", "bond", {"1", "1000", "5", "900"})
        .op("A", "2025-01-10", "BUY", "-1900", "b", "EXECUTED", "RUB", 2)
        .op("B", "2025-02-10", "BUY", "-900", "b", "EXECUTED", "RUB", 1);
    const records::InvestView v = view();
    ASSERT_EQ(v.positions.size(), 2u);
    ASSERT_TRUE(v.positions[0].hold);
    ASSERT_TRUE(v.positions[1].hold);
    // The larger holding comes first: 2 × 1005 = 2010 against 1005. Matching operations by the
    // account's displayed name would mix the two purchases, as both accounts read the same.
    EXPECT_EQ(v.positions[0].hold->paid, "1900.00");
    EXPECT_EQ(v.positions[1].hold->paid, "900.00");
    ASSERT_TRUE(v.positions[0].bond);
    EXPECT_EQ(v.positions[0].bond->rating, "Агентство ruA");

    const records::InvestAnalytics& a = v.analytics;
    ASSERT_TRUE(a.hold);
    // The portfolio outcome adds up both accounts: 1900 + 900.
    EXPECT_EQ(a.hold->paid, "2800.00");
    ASSERT_EQ(a.risk.size(), 1u);
    // The issuer is taken from the bond's name without the series part, and holdings in different
    // accounts fall into one risk row.
    EXPECT_EQ(a.risk[0].issuer, "Северный Лес");
    EXPECT_FALSE(a.risk[0].state);
    // The amount at risk is the money paid, 2800, while the value beside it is today's worth: 3 ×
    // (1000 + 5) = 3015.
    EXPECT_EQ(a.risk[0].at_risk, "2800.00");
    EXPECT_EQ(a.risk[0].value, "3015.00");
    EXPECT_EQ(a.risk[0].share, 100.0);
    EXPECT_EQ(a.risk[0].to_come, "3450.00");  // three coupons of 50 and the nominal, on three bonds

    ASSERT_TRUE(a.summary);
    EXPECT_EQ(a.summary->bonds_value, "3015.00");
    EXPECT_EQ(a.summary->horizon, "2026-11-20");
    // Two coupons of 50 on three bonds. The edge day itself is included, otherwise the sum would
    // be 150.
    EXPECT_EQ(a.summary->coupons_year, "300.00");  // the coupon of 2026-05-20 is 365 days away
    // The net figure is 87 % of the gross one: 300 × 0.87 = 261.
    EXPECT_EQ(a.summary->coupons_year_net, "261.00");
    EXPECT_FALSE(a.summary->macro_month);
    ASSERT_TRUE(a.summary->ytm);
    // Index 0 is May 2025, so 6 is November 2025 and 18 is November 2026, when the last coupon of
    // 150 and the nominal of 3 × 1000 fall together.
    EXPECT_EQ(a.months[6], (records::CouponMonth{"2025-11", "150.00", "0.00"}));
    EXPECT_EQ(a.months[18], (records::CouponMonth{"2026-11", "150.00", "3000.00"}));
    // Years without payments get no row, unlike months: the table ends with 2026, where two
    // coupons make 300.
    EXPECT_EQ(a.years, (std::vector<records::CouponMonth>{{"2025", "150.00", "0.00"}, {"2026", "300.00", "3000.00"}}));
    EXPECT_EQ(a.warnings, (std::vector<std::string>{
                              "Северный Лес: 100 % портфеля у одного эмитента — при дефолте потеря этой доли"}));
}

}  // namespace
}  // namespace korvelin::view
