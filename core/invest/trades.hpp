#pragma once
// A bond position held to maturity against sold today: what it cost, what it paid
// back, what it is still due, and the yearly return of holding it from the user's own
// purchase price. Before tax.
#include <optional>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "invest/xirr.hpp"
#include "records/invest_results.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest {

// A payment the position is still due by the bond's schedule.
struct ScheduledFlow {
    Day day{};
    Decimal amount;
    bool principal = false;  // a repayment of nominal, else a coupon
};

struct PositionOutcome {
    std::optional<double> xirr;  // percent a year
    std::vector<CashFlow> flows;
    Decimal paid;      // purchases less sales
    Decimal received;  // coupons and repayments
    Decimal to_come;
    Decimal total;
    Decimal at_risk;  // paid not yet paid back, never below zero
};

namespace trades {

// `operations` are those of one instrument; a scheduled flow before `today` counts in
// `to_come` but not in the return.
PositionOutcome position_outcome(const std::vector<store::InvestOperation>& operations,
                                 const std::vector<ScheduledFlow>& scheduled, Day today);
// None for no positions; otherwise the sums, with one return over all flows joined.
std::optional<records::HoldTotals> hold_totals(const std::vector<std::pair<PositionOutcome, Decimal>>& items);

}  // namespace trades

// The position's figures as shown, `value` being what a sale today would bring.
records::HoldOutcome format_totals(const PositionOutcome& outcome, const Decimal& value);

}  // namespace korvelin::invest
