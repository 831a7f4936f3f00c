#pragma once
// The bond part of the portfolio: its value, the yield of holding every bond to the
// end, coupons of the coming year before and after tax, income to maturity, and the
// payments expected by month (24 months from today's) and by calendar year.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "cbr/macros.hpp"
#include "invest/metrics.hpp"
#include "invest/trades.hpp"
#include "records/invest_view.hpp"

namespace korvelin::invest {

// One bond position with stored bond data, in the order the portfolio met it.
struct BondHolding {
    Decimal value;  // quantity × (price + accrued interest)
    std::vector<ScheduledFlow> flows;
    Decimal coupons_year;
    Decimal potential;
    Decimal potential_net;
    bool estimated = false;
};

// Coupons and repayments of one calendar key.
struct PaymentSums {
    Decimal coupons;
    Decimal principal;
};

// The card's flows as payments due: whatever is no coupon repays nominal.
std::vector<ScheduledFlow> scheduled_flows(const std::vector<metrics::BondCashFlow>& flows);

// Percent a year of buying every holding today at its value and receiving every flow.
std::optional<double> bonds_yield(const std::vector<BondHolding>& holdings, Day today);
// None and none without holdings; the month is then not used.
std::pair<std::optional<records::BondSummary>, std::optional<double>> bond_summary(
    const std::vector<BondHolding>& holdings, const std::optional<cbr::MacroPoint>& month, Day today);

struct CouponCalendar {
    std::vector<records::CouponMonth> months;  // 24, from today's month
    std::vector<records::CouponMonth> years;   // every year met, ascending
};
CouponCalendar coupon_calendar(const std::vector<BondHolding>& holdings, Day today);
std::vector<records::CouponMonth> month_rows(const std::map<std::string, PaymentSums>& months);
std::vector<records::CouponMonth> year_rows(const std::map<int, PaymentSums>& years);

}  // namespace korvelin::invest
