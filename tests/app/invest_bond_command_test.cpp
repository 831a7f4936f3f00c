// The invest_bond command through the router on a real database: the page of one bond
// with what can be made when its parameters, its position or its yield are missing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_bond.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;
using testing::fixed_coupon;
using testing::ymd;

// Today is itself a coupon day of kCoupons and lies exactly one year before the maturity in
// bond_info(), so the tests meet the border between a coupon that has been and one still to come.
const Day kToday = ymd(2024, 3, 20);

// With these parameters ten bonds redeem for 10 × 1000 = 10000. The tests compare the sector, the
// nominal and both flags with the card, so a change here must be made there too.
store::BondInfo bond_info() {
    store::BondInfo b;
    b.coupons_per_year = 2;
    b.sector = "финансы";
    b.subordinated = true;
    b.qualified = true;
    b.nominal = must(Decimal::parse("1000"));
    b.maturity = ymd(2025, 3, 20);
    return b;
}

// One coupon before today, one today and two after it, the last on the redemption day. Only the
// last two are expected among the flows: for ten bonds, 2 × 10 × 40 = 800.
const std::vector<store::BondCoupon> kCoupons = {
    fixed_coupon(ymd(2023, 9, 20), "40"), fixed_coupon(kToday, "40"), fixed_coupon(ymd(2024, 9, 20), "40"),
    fixed_coupon(ymd(2025, 3, 20), "40")};

// Each test stores its rows through db_ and then asks the command through app_, which opens the
// same database file by its own opener. The bond, its operations and its position are stored
// separately, so a test leaves out the part whose absence it checks.
class InvestBondCommand : public ::testing::Test {
protected:
    InvestBondCommand() {
        testing::store_broker_account(db_, "A1");
        testing::store_broker_account(db_, "A2");
    }

    // A refused command is recorded as a failure and gives a null json: gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    json call(const std::string& uid) {
        Result<std::string> answer = testing::call_command(app_, "invest_bond", json{{"uid", uid}}.dump());
        EXPECT_TRUE(answer) << answer.error();
        return answer ? json::parse(*answer) : json();
    }

    // Buys, coupons in both accounts, and what must not show: a cancelled purchase, a
    // coupon in lower case and another instrument's coupon.
    void operations(const std::string& uid) {
        using testing::OperationRow;
        // For `uid` five of the seven rows reach the trades: the cancelled buy and the other
        // instrument's coupon stay out. The received coupons are 4.0E2 + 200 = 600, as the
        // lower-case one is listed among the trades but not summed.
        const std::vector<OperationRow> rows = {
            {"1", "A1", "2023-06-01T07:00:00+00:00", "2023-06-01", "BUY", uid, "-9805.5", "980.55", 10},
            {"2", "A2", "2023-07-01T07:00:00+00:00", "2023-07-01", "BUY", uid, "-4900", "980", 5},
            {"3", "A1", "2023-09-20T07:00:00+00:00", "2023-09-20", "COUPON", uid, "4.0E2", std::nullopt, 0},
            {"4", "A2", "2023-09-20T08:00:00+00:00", "2023-09-20", "COUPON", uid, "200", std::nullopt, 0},
            {"5", "A1", "2023-10-01T07:00:00+00:00", "2023-10-01", "coupon", uid, "77", std::nullopt, 0},
            {"6", "A1", "2023-11-01T07:00:00+00:00", "2023-11-01", "BUY", uid, "-1000", "1000", 1, "CANCELED"},
            {"7", "A1", "2023-12-01T07:00:00+00:00", "2023-12-01", "COUPON", "OTHER", "55", std::nullopt, 0},
        };
        for (const auto& row : rows) testing::store_operation(db_, row);
    }

    // Numbers are passed as text, so a test can store an exponent or a word that is no number;
    // std::nullopt leaves the price or the average missing. The accrued part is 5 for each bond
    // here, and a test that needs it missing calls store_position itself.
    void position(const std::string& account, Day day, const std::string& uid, std::string quantity,
                  std::optional<std::string> price = "980", std::optional<std::string> average = "950") {
        testing::store_position(db_, {.account = account,
                                      .day = day,
                                      .instrument = uid,
                                      .quantity = std::move(quantity),
                                      .price = std::move(price),
                                      .nkd = "5",
                                      .average = std::move(average)});
    }

    // What is missing has a different empty form by field: an empty string, zero, false, an empty
    // array or null. The comparisons hold the card to that exact form.
    static void expect_no_bond_part(const json& card) {
        EXPECT_EQ(card["sector"], "");
        EXPECT_TRUE(card["nominal"].is_null());
        EXPECT_EQ(card["coupons_per_year"], 0);
        EXPECT_EQ(card["subordinated"], false);
        EXPECT_EQ(card["qualified"], false);
        EXPECT_EQ(card["flows"], json::array());
        EXPECT_EQ(card["path"], json::array());
        EXPECT_TRUE(card["hold"].is_null());
        EXPECT_TRUE(card["value_clean"].is_null());
        EXPECT_TRUE(card["cost_clean"].is_null());
    }

    // The order of the members matters, since they are built from top to bottom and destroyed in
    // reverse: the folder comes before the context that names it, the database is created before
    // the state that reads it, and the folder goes last.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), kToday);
    store::Connection db_ =
        must(store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key()));
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(InvestBondCommand, OperationsOnlyGiveTheTradesAsStoredAndTheCouponsOfEveryAccount) {
    testing::store_bond(db_, "OPS", std::nullopt);
    operations("OPS");
    const json card = call("OPS");
    expect_no_bond_part(card);
    // The whole list is compared, so its order counts: newest first, and on 2023-09-20 the coupon
    // of 08:00 stands before that of 07:00. Payments keep their stored text, "4.0E2" included.
    EXPECT_EQ(card["trades"],
              json::parse(R"([{"day":"2023-10-01","kind":"coupon","quantity":0,"price":null,"payment":"77"},)"
                          R"({"day":"2023-09-20","kind":"COUPON","quantity":0,"price":null,"payment":"200"},)"
                          R"({"day":"2023-09-20","kind":"COUPON","quantity":0,"price":null,"payment":"4.0E2"},)"
                          R"({"day":"2023-07-01","kind":"BUY","quantity":5,"price":"980","payment":"-4900"},)"
                          R"({"day":"2023-06-01","kind":"BUY","quantity":10,"price":"980.55","payment":"-9805.5"}])"));
    EXPECT_EQ(card["coupons_received"], "600.00");  // not the lower-case one
    // An instrument with nothing stored still gets an answer, with a zero sum rather than an
    // error.
    EXPECT_EQ(json(call("NONE"))["coupons_received"], "0.00");
}

TEST_F(InvestBondCommand, APositionWithoutABondRowIsAsNoPosition) {
    testing::store_bond(db_, "NOROW", std::nullopt);
    operations("NOROW");
    // The position is dated the day before today and has a readable quantity and price, so the
    // missing bond row alone leaves the hold and both clean values null.
    position("A1", ymd(2024, 3, 19), "NOROW", "10");
    const json card = call("NOROW");
    expect_no_bond_part(card);
    EXPECT_EQ(card["trades"].size(), 5u);
    EXPECT_EQ(card["coupons_received"], "600.00");
}

TEST_F(InvestBondCommand, AHeldBondHoldsOnlyTheLatestRowsAccount) {
    testing::store_bond(db_, "B", bond_info(), kCoupons);
    operations("B");
    // A2's row is the older one, so its five bonds must not be added to A1's ten in any figure of
    // the hold.
    position("A2", ymd(2024, 3, 10), "B", "5");
    position("A1", ymd(2024, 3, 19), "B", "10", "9.8E2");  // a stored exponent reads too
    const json card = call("B");
    EXPECT_EQ(card["sector"], "финансы");
    EXPECT_EQ(card["nominal"], "1000.00");
    EXPECT_EQ(card["coupons_per_year"], 2);
    EXPECT_EQ(card["subordinated"], true);
    EXPECT_EQ(card["qualified"], true);
    // Today's coupon is no longer to come. Each later one gives 10 × 40 = 400, and the redemption
    // is a separate entry after the coupon of the same day.
    EXPECT_EQ(card["flows"],
              json::parse(R"([{"date":"2024-09-20","kind":"купон","amount":"400.00","estimated":false},)"
                          R"({"date":"2025-03-20","kind":"купон","amount":"400.00","estimated":false},)"
                          R"({"date":"2025-03-20","kind":"погашение","amount":"10000.00","estimated":false}])"));
    ASSERT_EQ(card["path"].size(), 14u);  // today, 2024-04-01 … 2025-03-01, the redemption day
    EXPECT_EQ(card["path"].front()["day"], "2024-03-20");
    EXPECT_EQ(card["path"][1]["day"], "2024-04-01");
    // The path ends at the redemption sum alone, without the last coupon of 400 paid that day.
    EXPECT_EQ(card["path"].back(), json::parse(R"({"day":"2025-03-20","value":"10000.00"})"));
    // Only A1: paid 9805.50, its coupon 400; the value 10 × (980 + 5).
    const json& hold = card["hold"];
    // Paid comes from A1's buy operation, not from the position's average, which would give 10 ×
    // 950 = 9500.
    EXPECT_EQ(hold["paid"], "9805.50");
    EXPECT_EQ(hold["received"], "400.00");
    EXPECT_EQ(hold["to_come"], "10800.00");
    // The total is 400 received + 10800 to come − 9805.50 paid. Selling now puts 10 × 985 = 9850
    // in place of what is to come, which gives 444.50; at risk is 9805.50 − 400.
    EXPECT_EQ(hold["total"], "1394.50");
    EXPECT_EQ(hold["sell_now"], "444.50");
    EXPECT_EQ(hold["at_risk"], "9405.50");
    EXPECT_TRUE(hold["xirr"].is_number());
    // Clean values leave out the accrued 5 for each bond: 10 × 980 by price and 10 × 950 by
    // average.
    EXPECT_EQ(card["value_clean"], "9800.00");
    EXPECT_EQ(card["cost_clean"], "9500.00");
    EXPECT_EQ(card["coupons_received"], "600.00");  // both accounts
    EXPECT_EQ(card["trades"].size(), 5u);
}

TEST_F(InvestBondCommand, WithoutAYieldThereIsNoPathButTheRest) {
    testing::store_bond(db_, "B", bond_info(), kCoupons);
    operations("B");
    testing::store_position(db_, {.account = "A1", .day = ymd(2024, 3, 19), .instrument = "B", .quantity = "10",
                                  .price = std::nullopt, .nkd = std::nullopt, .average = "950"});
    const json card = call("B");
    EXPECT_EQ(card["path"], json::array());
    EXPECT_EQ(card["flows"].size(), 3u);
    ASSERT_TRUE(card["hold"].is_object());
    // With no price the sale brings nothing: 400 − 9805.50 = -9405.50. The flows need only the
    // quantity and the coupons, so all three remain.
    EXPECT_EQ(card["hold"]["sell_now"], "-9405.50");  // nothing to sell for
    EXPECT_EQ(card["value_clean"], "0.00");
    EXPECT_EQ(card["cost_clean"], "9500.00");
}

TEST_F(InvestBondCommand, UnreadableOrMissingPositionNumbers) {
    testing::store_bond(db_, "B", bond_info(), kCoupons);
    testing::store_bond(db_, "C", bond_info(), kCoupons);
    // No operations are stored in this test, so the hold is there with nothing paid. A missing
    // average makes the clean cost null, while the unreadable quantity of "C" counts as zero and
    // gives "0.00" for both values.
    position("A1", ymd(2024, 3, 19), "B", "10", "980", std::nullopt);
    position("A1", ymd(2024, 3, 19), "C", "abc");
    const json no_average = call("B");
    EXPECT_TRUE(no_average["cost_clean"].is_null());
    ASSERT_TRUE(no_average["hold"].is_object());
    EXPECT_EQ(no_average["hold"]["paid"], "0.00");
    EXPECT_EQ(no_average["value_clean"], "9800.00");
    const json no_quantity = call("C");
    EXPECT_EQ(no_quantity["value_clean"], "0.00");
    EXPECT_EQ(no_quantity["cost_clean"], "0.00");
}

TEST_F(InvestBondCommand, ADatabaseThatCannotOpenIsTheCommandsError) {
    // The fixture's own database is not used here. Nothing creates one in this second folder, and
    // opening it must fail rather than make a new file.
    testing::TempDir empty;
    const context::Context elsewhere = testing::test_context(empty.path(), kToday);
    state::AppState state{elsewhere.data.database, elsewhere.opener};
    const commands::App app{.context = elsewhere, .state = state, .emit = {}};
    Result<std::string> answer = testing::call_command(app, "invest_bond", R"({"uid":"B"})");
    ASSERT_FALSE(answer);
    // The expected text is taken from opening the same path directly, so the test holds whatever
    // the wording is and checks only that the command passes it on unchanged.
    auto direct = store::schema::open(elsewhere.data.database);
    ASSERT_FALSE(direct);
    EXPECT_EQ(answer.error(), direct.error());
}

}  // namespace
}  // namespace korvelin
