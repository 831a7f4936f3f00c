/*
 * Turns a position's executed operations and scheduled payments into sums and a yearly return. The
 * sums stay Decimal; only the dated flows given to xirr become doubles. The outcomes are then
 * either joined into totals for several positions or formatted singly, both as money texts.
 */
#include "invest/trades.hpp"

#include <algorithm>
#include <string_view>

#include "base/saturating.hpp"
#include "notation/money.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin::invest {

using saturating::minus;
using saturating::plus;

namespace trades {

PositionOutcome position_outcome(const std::vector<store::InvestOperation>& operations,
                                 const std::vector<ScheduledFlow>& scheduled, Day today) {
    PositionOutcome out;
    for (const auto& op : operations) {
        if (op.state != "EXECUTED") continue;
        using enum store::invest_kinds::PositionMoney;
        switch (store::invest_kinds::position_money(op.kind)) {
            // Payments keep their sign: a purchase of -950 raises `paid` to 950, and a later sale
            // of +400 lowers it to 550.
            case paid: out.paid = minus(out.paid, op.payment); break;
            case received: out.received = plus(out.received, op.payment); break;
            // This continues the loop over operations, so such an operation also stays out of the
            // flows.
            case none: continue;
        }
        out.flows.push_back({op.day, op.payment.to_double()});
    }
    for (const auto& flow : scheduled) {
        out.to_come = plus(out.to_come, flow.amount);
        if (flow.day >= today) out.flows.push_back({flow.day, flow.amount.to_double()});
    }
    // With 950 paid, 40 received and 1040 to come, the total is 130 and 910 is at risk.
    out.total = minus(plus(out.received, out.to_come), out.paid);
    out.at_risk = std::max(minus(out.paid, out.received), Decimal{});
    if (auto rate = xirr(out.flows)) out.xirr = *rate * 100.0;
    return out;
}

std::optional<records::HoldTotals> hold_totals(const std::vector<std::pair<PositionOutcome, Decimal>>& items) {
    if (items.empty()) return std::nullopt;
    Decimal paid, received, values, to_come, total;
    std::vector<CashFlow> flows;
    for (const auto& [outcome, value] : items) {
        paid = plus(paid, outcome.paid);
        received = plus(received, outcome.received);
        values = plus(values, value);
        to_come = plus(to_come, outcome.to_come);
        total = plus(total, outcome.total);
        // The joint return comes from all the flows together, since the positions' own rates
        // cannot be added or simply averaged. They are appended position by position, not sorted
        // by day.
        flows.insert(flows.end(), outcome.flows.begin(), outcome.flows.end());
    }
    records::HoldTotals totals;
    totals.paid = notation::money_text(paid);
    totals.received = notation::money_text(received);
    totals.to_come = notation::money_text(to_come);
    totals.total = notation::money_text(total);
    totals.sell_now = notation::money_text(minus(plus(values, received), paid));
    if (auto rate = xirr(flows)) totals.xirr = *rate * 100.0;
    return totals;
}

}  // namespace trades

records::HoldOutcome format_totals(const PositionOutcome& outcome, const Decimal& value) {
    records::HoldOutcome shown;
    shown.paid = notation::money_text(outcome.paid);
    shown.received = notation::money_text(outcome.received);
    shown.to_come = notation::money_text(outcome.to_come);
    shown.total = notation::money_text(outcome.total);
    // Payments still to come are left out, as a sale gives them up: value 980, received 40 and
    // paid 950 give 70.
    shown.sell_now = notation::money_text(minus(plus(value, outcome.received), outcome.paid));
    // Already in percent, and left empty when no rate was found.
    shown.xirr = outcome.xirr;
    shown.at_risk = notation::money_text(outcome.at_risk);
    return shown;
}

}  // namespace korvelin::invest
