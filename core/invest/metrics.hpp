#pragma once
// The figures of one bond position from its stored parameters, coupons and events:
// future flows, coupon rate, current yield, yields to maturity and to the offer,
// duration, coupons of the coming year and what holding to the end still brings.
// Pure: money in decimals, only yields and duration in floats; nothing fails, a
// figure that cannot be made is absent.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/enum_values.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::metrics {

enum class BondCashFlowKind : std::uint8_t {
    Coupon = 0,
    Amortisation = 1,
    Redemption = 2,
};
inline constexpr BondCashFlowKind kBondCashFlowKinds[] = {BondCashFlowKind::Coupon, BondCashFlowKind::Amortisation,
                                                          BondCashFlowKind::Redemption};
static_assert(enum_values::lists_every_value(kBondCashFlowKinds), "kBondCashFlowKinds lists every BondCashFlowKind in order");

struct BondCashFlow {
    Decimal amount;
    Day date{};
    BondCashFlowKind kind = BondCashFlowKind::Coupon;
    bool estimated = false;  // a coupon not fixed yet, taken from an earlier one

    friend bool operator==(const BondCashFlow&, const BondCashFlow&) = default;
};

// Borrowed for the call.
struct BondMetricsInput {
    const store::BondInfo& bond;
    const std::vector<store::BondCoupon>& coupons;  // ascending by day
    const std::vector<store::BondEvent>& events;    // ascending by day
    Decimal quantity;
    Decimal price;  // clean, of one bond
    Decimal nkd;    // accrued interest of one bond
    std::optional<Decimal> average;
};

struct BondFigures {
    std::optional<double> coupon_rate;    // percent a year
    std::optional<double> current_yield;  // percent a year
    std::optional<double> ytm;            // percent a year
    std::optional<double> ytc;            // percent a year
    std::optional<double> duration;       // years, Macaulay
    std::vector<BondCashFlow> flows;      // of the position, ascending by date
    Decimal coupons_year;                 // coupons due within 365 days
    Decimal potential;                    // to come less the dirty value, 2 places
    Decimal potential_net;                // after 13 % on coupons and any gain, 2 places
    std::optional<std::pair<Day, Decimal>> next_coupon;  // for the position
    bool estimated = false;
};

// Per bond, ascending by date (flows of one day in the order coupons, amortisations,
// redemption). With `to_call` the flows stop at an offer after `today`, which repays
// what remains.
std::vector<BondCashFlow> bond_flows(const store::BondInfo& bond, const std::vector<store::BondCoupon>& coupons,
                                     const std::vector<store::BondEvent>& events, Day today, bool to_call);
// Percent a year of paying `price` today for the flows; none without flows or a price.
std::optional<double> flow_yield(const Decimal& price, const std::vector<BondCashFlow>& flows, Day today);
BondFigures bond_metrics(const BondMetricsInput& input, Day today);

}  // namespace korvelin::invest::metrics
