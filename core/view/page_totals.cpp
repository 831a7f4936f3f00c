/*
 * Sums operations in roubles, once for the totals of the whole feed and once for a day's heading.
 * The caller passes operations one by one into an accumulator it owns, with the same book and
 * cancelled set, and turns the feed's sums into text at the end. Both paths take the rouble value
 * from the ledger and stop at the first sum that fails.
 */
#include "view/page_totals.hpp"

#include "notation/money.hpp"
#include "ledger/report.hpp"

namespace korvelin::view::operations {
namespace {

// A sum past the decimal's range fails the page rather than show a short total.
Status add(Decimal& sum, std::uint64_t& count, const Decimal& value) {
    // The result is held apart first, so a failed addition leaves both sum and count untouched.
    KRV_TRY(Decimal next, sum.add(value));
    sum = next;
    ++count;
    return {};
}

}  // namespace

Status add_to_totals(OpsTotalsSums& sums, const ledger::LedgerOp& op, const ledger::Book& book,
                     const CancelSet& cancelled) {
    if (cancelled.contains(op.id)) return {};
    const std::optional<Decimal> rub = ledger::amount_rub(book, op);
    if (!rub) {
        ++sums.unpriced;
        return {};
    }
    // Approximate only when neither of the operation's two currencies is the rouble: USD paid from
    // a RUB account does not set it.
    if (op.currency != "RUB" && op.op_currency != "RUB") sums.approx = true;
    switch (op.group) {
        case ledger::OpGroup::spending:
            return add(sums.spending_sum, sums.spending_count, *rub);
        case ledger::OpGroup::income:
            return add(sums.income_sum, sums.income_count, *rub);
        default:
            return add(sums.neutral_sum, sums.neutral_count, *rub);
    }
}

Status add_to_day(DaySums& day, const ledger::LedgerOp& op, const ledger::Book& book, const CancelSet& cancelled) {
    // Counted before any of the exits below, so the heading's count includes operations that its
    // sum leaves out.
    ++day.count;
    if (cancelled.contains(op.id)) return {};
    if (op.group != ledger::OpGroup::spending && op.group != ledger::OpGroup::income) return {};
    const std::optional<Decimal> rub = ledger::amount_rub(book, op);
    if (!rub) return {};
    if (op.currency != "RUB" && op.op_currency != "RUB") day.approx = true;
    // Income and spending share one signed sum: -500 and 2000 leave 1500.
    KRV_TRY(Decimal next, day.sum.add(*rub));
    day.sum = next;
    return {};
}

records::OpsTotals totals_to_strings(const OpsTotalsSums& sums) {
    return records::OpsTotals{.spending_rub = notation::money_text(sums.spending_sum),
                              .income_rub = notation::money_text(sums.income_sum),
                              .neutral_rub = notation::money_text(sums.neutral_sum),
                              .spending = sums.spending_count,
                              .income = sums.income_count,
                              .neutral = sums.neutral_count,
                              .approx = sums.approx,
                              .unpriced = sums.unpriced};
}

}  // namespace korvelin::view::operations
