#include "view/page_totals.hpp"

#include "fmt/money.hpp"
#include "ledger/report.hpp"

namespace korvelin::view::operations {
namespace {

void add(Decimal& sum, std::uint64_t& count, const Decimal& value) {
    // Kopeck sums stay far inside the 96-bit mantissa.
    if (auto next = sum.add(value)) sum = *next;
    ++count;
}

}  // namespace

void add_to_totals(OpsTotalsSums& sums, const ledger::LedgerOp& op, const ledger::Book& book,
                   const CancelSet& cancelled) {
    if (cancelled.contains(op.id)) return;
    const std::optional<Decimal> rub = ledger::amount_rub(book, op);
    if (!rub) {
        ++sums.unpriced;
        return;
    }
    if (op.currency != "RUB" && op.op_currency.value_or("") != "RUB") sums.approx = true;
    switch (op.group) {
        case ledger::OpGroup::spending:
            add(sums.spending_sum, sums.spending_count, *rub);
            break;
        case ledger::OpGroup::income:
            add(sums.income_sum, sums.income_count, *rub);
            break;
        default:
            add(sums.neutral_sum, sums.neutral_count, *rub);
            break;
    }
}

records::OpsTotals totals_to_strings(const OpsTotalsSums& sums) {
    return records::OpsTotals{.spending_rub = fmt::money_text(sums.spending_sum),
                              .income_rub = fmt::money_text(sums.income_sum),
                              .neutral_rub = fmt::money_text(sums.neutral_sum),
                              .spending = sums.spending_count,
                              .income = sums.income_count,
                              .neutral = sums.neutral_count,
                              .approx = sums.approx,
                              .unpriced = sums.unpriced};
}

}  // namespace korvelin::view::operations
