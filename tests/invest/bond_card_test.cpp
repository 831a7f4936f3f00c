// One bond's figures on a position as the screens show them, read from a real database.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "invest/bond_card.hpp"
#include "invest/money_product.hpp"
#include "records/json.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_bond.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::invest {
namespace {

using testing::must;
using testing::fixed_coupon;
using testing::ymd;

// Coupons, offers and maturities below are placed around this day to check which side of the limit
// today belongs to.
const Day kToday = ymd(2024, 3, 20);

Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// A bond with two coupons a year that matures 365 days after today. Only the offer day varies
// between the tests.
store::BondInfo bond_info(std::optional<Day> call_date = std::nullopt) {
    store::BondInfo b;
    b.coupons_per_year = 2;
    b.call_date = call_date;
    b.risk = "низкий";
    b.rating = "АКРА AA";
    b.amortization = false;
    b.floating = true;
    b.nominal = dec("1000");
    b.maturity = ymd(2025, 3, 20);
    return b;
}

const std::vector<store::BondCoupon> kCoupons = {
    fixed_coupon(ymd(2023, 9, 20), "40"), fixed_coupon(kToday, "40"), fixed_coupon(ymd(2024, 9, 20), "25.5"),
    fixed_coupon(ymd(2025, 3, 20), "40")};

const BondPosition kTen{.quantity = dec("10"), .price = dec("980"), .nkd = dec("5"), .average = dec("950")};

// The order of the members matters: the database opens inside the directory, and as members are
// destroyed in reverse order it closes before the directory goes.
struct BondCardTest : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));

    // Unwraps the card for tests that need only the row for the screen. If there is no card, the
    // check fails and empty metrics come back in place of a dereference of nothing.
    records::BondMetrics metrics_of(const std::string& uid, const BondPosition& position = kTen) {
        auto card = must(bond_card(db, uid, position, kToday));
        EXPECT_TRUE(card);
        return card ? card->first : records::BondMetrics{};
    }
};

// The missing bond parameters decide: a stored coupon alone does not make a card. The answer is an
// empty value inside a successful result, not an error.
TEST_F(BondCardTest, NoBondRowIsNothingThoughItsCouponsAreStored) {
    testing::store_bond(db, "B0", std::nullopt);
    must(db.execute("INSERT INTO invest_coupon(instrument, number, day, pay, currency, kind) "
                    "VALUES ('B0', 1, '2024-09-20', '40', 'rub', 'фиксированный')"));
    EXPECT_EQ(must(bond_card(db, "B0", kTen, kToday)), std::nullopt);
}

TEST_F(BondCardTest, TenBondsFiguresAndTexts) {
    testing::store_bond(db, "B1", bond_info(), kCoupons);
    auto card = must(bond_card(db, "B1", kTen, kToday));
    ASSERT_TRUE(card);
    const auto& [m, figures] = *card;
    EXPECT_EQ(m.next_coupon, "2024-09-20");
    EXPECT_EQ(m.next_coupon_amount, "255.00");  // 25.5 a bond
    // The coupon of 20 March 2025 is exactly 365 days away and is still included.
    EXPECT_EQ(m.coupons_year, "655.00");        // 255 + 400 within 365 days
    EXPECT_EQ(m.rating, "АКРА AA");
    EXPECT_EQ(m.risk, "низкий");
    EXPECT_TRUE(m.floating);
    EXPECT_FALSE(m.amortization);
    EXPECT_FALSE(m.estimated);
    ASSERT_TRUE(m.ytm);
    // The row takes over the computed yields unchanged, unlike the sums, which become texts with
    // two decimals.
    EXPECT_EQ(m.ytm, figures.ytm);
    EXPECT_EQ(m.coupon_rate, figures.coupon_rate);
    EXPECT_EQ(m.duration, figures.duration);
    EXPECT_EQ(m.ytc, std::nullopt);  // no offer
    EXPECT_EQ(m.call_date, std::nullopt);
    // Two coupons to come and the redemption. The flows are for the whole position, so the first
    // is 25.5 × 10 = 255.
    ASSERT_EQ(figures.flows.size(), 3u);
    EXPECT_EQ(figures.flows.front().amount, dec("255"));
    const std::string json = records::to_json(m);
    // An absent figure is written as null; the key itself stays in the JSON.
    EXPECT_NE(json.find(R"("ytc":null)"), std::string::npos) << json;
}

// The offer must lie strictly after today: one of today is already hidden, one of tomorrow is
// shown.
TEST_F(BondCardTest, CallDateOnlyWhenStillAhead) {
    struct Case {
        std::string uid;
        Day call;
        std::optional<std::string> shown;
    };
    for (const Case& c : {Case{"TODAY", kToday, std::nullopt}, Case{"PAST", ymd(2024, 3, 19), std::nullopt},
                          Case{"TOMORROW", ymd(2024, 3, 21), "2024-03-21"}}) {
        testing::store_bond(db, c.uid, bond_info(c.call), kCoupons);
        EXPECT_EQ(metrics_of(c.uid).call_date, c.shown) << c.uid;
    }
}

// The last coupon falls on today and so is not to come. The next coupon's day and amount are null
// together, while the sum of the year is a real zero.
TEST_F(BondCardTest, NoCouponLeftLeavesBothNextCouponFieldsNullAndTheYearZero) {
    testing::store_bond(db, "B2", bond_info(), {fixed_coupon(ymd(2023, 9, 20), "40"), fixed_coupon(kToday, "40")});
    const auto m = metrics_of("B2");
    EXPECT_EQ(m.next_coupon, std::nullopt);
    EXPECT_EQ(m.next_coupon_amount, std::nullopt);
    EXPECT_EQ(m.coupons_year, "0.00");
    const std::string json = records::to_json(m);
    EXPECT_NE(json.find(R"("next_coupon":null,"next_coupon_amount":null)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("coupons_year":"0.00")"), std::string::npos) << json;
}

TEST_F(BondCardTest, AFailedReadIsTheStoresError) {
    testing::store_bond(db, "B3", bond_info(), kCoupons);
    // The bond and its coupons can still be read, so only the read of the events fails.
    must(db.execute("DROP TABLE invest_event"));
    auto card = bond_card(db, "B3", kTen, kToday);
    // The failure has to come out as an error with the store's prefix, not as an empty card or one
    // computed without events.
    ASSERT_FALSE(card);
    EXPECT_TRUE(card.error().starts_with("база: ")) << card.error();
}

// The product is rounded once, at the end: 3 × 1.005 = 3.015 gives the even 3.02, and 3 × 1.015 =
// 3.045 the even 3.04. Rounding 1.005 first would give 1.00 and so 3.00.
TEST(BondCard, MoneyProductRoundsTheExactProductHalfToEven) {
    EXPECT_EQ(money_product_text(dec("3"), dec("1.005")), "3.02");
    EXPECT_EQ(money_product_text(dec("3"), dec("1.015")), "3.04");
    EXPECT_EQ(money_product_text(dec("10"), dec("98.1234")), "981.23");
    EXPECT_EQ(money_product_text(dec("0"), dec("98.5")), "0.00");
}

}  // namespace
}  // namespace korvelin::invest
