// The yearly return of dated amounts: the one solver behind every yield shown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "invest/xirr.hpp"
#include "support/days.hpp"

namespace korvelin::invest {
namespace {

using testing::ymd;

const Day kStart = ymd(2024, 1, 1);

CashFlow at(long long days, double amount) { return {day::add_days(kStart, days), amount}; }

TEST(Xirr, YearlyRateOfAYearApart) {
    auto rate = xirr({at(0, -1000.0), at(365, 1100.0)});
    ASSERT_TRUE(rate);
    EXPECT_NEAR(*rate, 0.10, 1e-9);

    // The order of the list and the day the earliest flow falls on change nothing.
    auto reversed = xirr({at(730, 1100.0), at(365, -1000.0)});
    ASSERT_TRUE(reversed);
    EXPECT_NEAR(*reversed, 0.10, 1e-9);

    // A loss is a negative rate.
    auto loss = xirr({at(0, -1000.0), at(365, 800.0)});
    ASSERT_TRUE(loss);
    EXPECT_NEAR(*loss, -0.20, 1e-9);
}

TEST(Xirr, NoneWithoutBothSignsOrARootInRange) {
    struct Case {
        std::string what;
        std::vector<CashFlow> flows;
    };
    const std::vector<Case> cases = {
        {"no flows", {}},
        {"a single negative amount", {at(0, -1000.0)}},
        {"only positive amounts", {at(0, 100.0), at(30, 200.0)}},
        {"zeros are neither sign", {at(0, -100.0), at(30, 0.0)}},
        // Over a thousandfold in a year lies beyond the bracket's 10 (1000 %).
        {"same sign at both ends of the bracket", {at(0, -1.0), at(365, 1000.0)}},
        // Every flow on one day: the value is the plain sum whatever the rate.
        {"a sum that never changes sign", {at(0, -100.0), at(0, 50.0)}},
    };
    for (const auto& c : cases) EXPECT_EQ(xirr(c.flows), std::nullopt) << c.what;
}

TEST(Xirr, NotANumberEndsTheSearch) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<CashFlow>> cases = {
        {at(0, -inf), at(365, inf)},
        {at(0, -1000.0), at(100, nan), at(365, 1100.0)},
    };
    for (const auto& flows : cases) {
        // The sum is NaN at every rate: a value or none, but an answer.
        auto rate = xirr(flows);
        if (rate) {
            EXPECT_TRUE(*rate >= -0.99 && *rate <= 10.0) << *rate;
        }
    }
}

}  // namespace
}  // namespace korvelin::invest
