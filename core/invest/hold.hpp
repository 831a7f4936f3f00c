#pragma once
// The clean value of a bond position kept to the end: its remaining flows discounted at
// the position's yield to maturity, less the coupon interest accrued so far, today and
// on the 1st of every month up to the last flow. Pure; nothing fails.
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "invest/metrics.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::hold {

struct ValuePoint {
    Day day{};
    Decimal value;  // of the whole position

    friend bool operator==(const ValuePoint&, const ValuePoint&) = default;
};

// Borrowed for the call.
struct HeldBond {
    const std::vector<metrics::BondCashFlow>& flows;  // of the position, ascending by date
    const std::vector<store::BondCoupon>& coupons;    // as stored
    Decimal quantity;
};

// Ascending by day; the last point is the principal repaid on the last flow day,
// unrounded. Empty without flows. `rate` in percent a year.
std::vector<ValuePoint> value_path(const HeldBond& bond, double rate, Day today);
// The flows after `day` discounted at `rate` (a fraction a year), less the accrued
// interest of the position, to 2 places half to even.
Decimal value_at(const HeldBond& bond, double rate, Day day);

}  // namespace korvelin::invest::hold
