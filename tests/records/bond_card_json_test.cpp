// The bond's figures and its page as the interface reads them: every key in its place,
// absent or not finite numbers as null.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "records/bond_card.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// JSON has no notation for NaN, so the writer must turn it into null. The tests place it in ytm
// and in the hold's xirr.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BondCardJson, MetricsInTheirOrderWithANotFiniteYieldAsNull) {
    // The values are positional and must follow the member order of BondMetrics. The third, NaN,
    // lands in ytm and the fourth, an empty optional, in ytc; both come out as null. The flags
    // true, false, true are floating, amortization and estimated.
    BondMetrics m{7.5, 8.25, kNaN, std::nullopt, 1.5, "2024-09-20", "255.00", "2025-03-20",
                  "АКРА AA", "низкий", true, false, true, "0.00", "950.00", "781.00"};
    EXPECT_EQ(to_json(m),
              R"({"coupon_rate":7.5,"current_yield":8.25,"ytm":null,"ytc":null,"duration":1.5,)"
              R"("next_coupon":"2024-09-20","next_coupon_amount":"255.00","call_date":"2025-03-20",)"
              R"("rating":"АКРА AA","risk":"низкий","floating":true,"amortization":false,"estimated":true,)"
              R"("coupons_year":"0.00","potential":"950.00","potential_net":"781.00"})");
    // Defaults differ by type: the yields, dates and next coupon amount are absent and become
    // null, while rating, risk and the last three sums are plain texts and become "".
    EXPECT_EQ(to_json(BondMetrics{}),
              R"({"coupon_rate":null,"current_yield":null,"ytm":null,"ytc":null,"duration":null,)"
              R"("next_coupon":null,"next_coupon_amount":null,"call_date":null,"rating":"","risk":"",)"
              R"("floating":false,"amortization":false,"estimated":false,"coupons_year":"","potential":"",)"
              R"("potential_net":""})");
}

TEST(BondCardJson, FlowTradeAndPricePoint) {
    EXPECT_EQ(to_json(BondFlow{"2025-03-20", "погашение", "10000.00", true}),
              R"({"date":"2025-03-20","kind":"погашение","amount":"10000.00","estimated":true})");
    // Quantity is a JSON number, but money stays text exactly as given: "-9805.5" is not padded to
    // two decimals.
    EXPECT_EQ(to_json(BondTrade{"2023-06-01", "BUY", 10, "980.55", "-9805.5"}),
              R"({"day":"2023-06-01","kind":"BUY","quantity":10,"price":"980.55","payment":"-9805.5"})");
    // A coupon has no unit price, so price is null, yet the key is still written, as is the zero
    // quantity.
    EXPECT_EQ(to_json(BondTrade{"2023-09-20", "COUPON", 0, std::nullopt, "400"}),
              R"({"day":"2023-09-20","kind":"COUPON","quantity":0,"price":null,"payment":"400"})");
    EXPECT_EQ(to_json(PricePoint{"2024-04-01", "9712.34"}), R"({"day":"2024-04-01","value":"9712.34"})");
}

TEST(BondCardJson, CardWithEveryPartAndWithNone) {
    BondCard card;
    card.sector = "финансы";
    card.nominal = "1000.00";
    card.coupons_per_year = 2;
    card.subordinated = true;
    card.flows = {{"2025-03-20", "купон", "400.00", false}};
    card.trades = {{"2023-09-20", "COUPON", 0, std::nullopt, "400"}};
    card.coupons_received = "400.00";
    card.path = {{"2024-03-20", "9790.12"}};
    // The sums arrive ready-made and are only written out. They agree with each other: 400.00
    // received plus 10800.00 to come minus 9805.50 paid gives the total 1394.50, and 9805.50 minus
    // 400.00 gives 9405.50 at risk.
    card.hold = HoldOutcome{"9805.50", "400.00", "10800.00", "1394.50", "444.50", kNaN, "9405.50"};
    card.value_clean = "9800.00";
    EXPECT_EQ(to_json(card),
              R"({"sector":"финансы","nominal":"1000.00","coupons_per_year":2,"subordinated":true,)"
              R"("qualified":false,"flows":[{"date":"2025-03-20","kind":"купон","amount":"400.00",)"
              R"("estimated":false}],"trades":[{"day":"2023-09-20","kind":"COUPON","quantity":0,)"
              R"("price":null,"payment":"400"}],"coupons_received":"400.00",)"
              R"("path":[{"day":"2024-03-20","value":"9790.12"}],"hold":{"paid":"9805.50",)"
              R"("received":"400.00","to_come":"10800.00","total":"1394.50","sell_now":"444.50",)"
              R"("xirr":null,"at_risk":"9405.50"},"value_clean":"9800.00","cost_clean":null})");
    // An absent hold is a single null rather than an object of nulls, whereas empty lists stay []
    // and an unset coupons_received is "".
    EXPECT_EQ(to_json(BondCard{}),
              R"({"sector":"","nominal":null,"coupons_per_year":0,"subordinated":false,"qualified":false,)"
              R"("flows":[],"trades":[],"coupons_received":"","path":[],"hold":null,"value_clean":null,)"
              R"("cost_clean":null})");
}

}  // namespace
}  // namespace korvelin::records
