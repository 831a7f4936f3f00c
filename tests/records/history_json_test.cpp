// The balance history as the interface reads it: a day without a balance is null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/history.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

TEST(HistoryJson, DaysInOrderWithUnknownBalancesAsNull) {
    const std::vector<BalanceDay> days = {
        BalanceDay{"2024-03-01", std::nullopt, false},
        BalanceDay{"2024-03-02", "1234.50", true},
    };
    EXPECT_EQ(to_json(days), R"([{"day":"2024-03-01","balance":null,"unknown":false},)"
                             R"({"day":"2024-03-02","balance":"1234.50","unknown":true}])");
}

}  // namespace
}  // namespace korvelin::records
