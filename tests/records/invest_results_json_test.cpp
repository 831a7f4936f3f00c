// The investment results as the interface reads them: every key in its place, absent
// or not finite numbers as null.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "records/invest_results.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// JSON has no way to write a number that is not finite, so this value must come out as null.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first row has all its values; in the second total_pct is absent and xirr is not a number,
// and both must look the same to the reader.
TEST(InvestResultsJson, AccountRowsThenTheTotal) {
    // The sums of the first row agree: 300 + 1100 - 1000 = 400, also 50 + 20 - 10 - 5 + 345 = 400,
    // and 400 of 1000 is 40 percent. The values are given by position, so they depend on the order
    // of the members.
    const std::vector<InvestResult> rows = {
        {"Брокерский", "1000.00", "300.00", "1100.00", "50.00", "20.00", "-10.00", "-5.00", "345.00", "400.00", 40.0,
         12.5, "2023-03-21", "2024-03-20"},
        {"Всего", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", std::nullopt, kNaN,
         std::nullopt, std::nullopt},
    };
    EXPECT_EQ(to_json(rows),
              R"([{"label":"Брокерский","invested":"1000.00","withdrawn":"300.00","value":"1100.00",)"
              R"("coupons":"50.00","dividends":"20.00","taxes":"-10.00","fees":"-5.00","price":"345.00",)"
              R"("total":"400.00","total_pct":40.0,"xirr":12.5,"since":"2023-03-21","day":"2024-03-20"},)"
              R"({"label":"Всего","invested":"0.00","withdrawn":"0.00","value":"0.00","coupons":"0.00",)"
              R"("dividends":"0.00","taxes":"0.00","fees":"0.00","price":"0.00","total":"0.00",)"
              R"("total_pct":null,"xirr":null,"since":null,"day":null}])");
}

// HoldTotals has the keys of HoldOutcome except at_risk, so the two texts differ at the end.
TEST(InvestResultsJson, HoldOfAPositionAndOfAll) {
    EXPECT_EQ(to_json(HoldOutcome{"1000.00", "50.00", "1100.00", "150.00", "40.00", 7.25, "950.00"}),
              R"({"paid":"1000.00","received":"50.00","to_come":"1100.00","total":"150.00",)"
              R"("sell_now":"40.00","xirr":7.25,"at_risk":"950.00"})");
    EXPECT_EQ(to_json(HoldOutcome{"0.00", "0.00", "0.00", "0.00", "0.00", kNaN, "0.00"}),
              R"({"paid":"0.00","received":"0.00","to_come":"0.00","total":"0.00",)"
              R"("sell_now":"0.00","xirr":null,"at_risk":"0.00"})");
    // The wrapping std::optional selects the form for totals that may be missing; with none, the
    // next check expects null and not an empty object.
    EXPECT_EQ(to_json(std::optional(HoldTotals{"3000.00", "50.00", "3000.00", "50.00", "-9.50", std::nullopt})),
              R"({"paid":"3000.00","received":"50.00","to_come":"3000.00","total":"50.00",)"
              R"("sell_now":"-9.50","xirr":null})");
    EXPECT_EQ(to_json(std::optional<HoldTotals>()), "null");
}

TEST(InvestResultsJson, HistoryDaysInOrder) {
    const std::vector<InvestHistoryDay> days = {{"2024-03-01", "0.01", "0.00", "0.00", "-750.00"}};
    EXPECT_EQ(to_json(days),
              R"([{"day":"2024-03-01","value":"0.01","cash":"0.00","securities":"0.00","invested":"-750.00"}])");
    // The element type is spelled out because bare braces would not tell to_json which list is
    // meant.
    EXPECT_EQ(to_json(std::vector<InvestHistoryDay>{}), "[]");
}

}  // namespace
}  // namespace korvelin::records
