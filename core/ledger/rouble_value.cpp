#include <optional>

#include "cbr/rates.hpp"
#include "ledger/report.hpp"

namespace korvelin::ledger {

std::optional<Decimal> amount_rub(const Book& book, const LedgerOp& op, const RateOverrides& overrides) {
    if (op.currency == "RUB") return op.amount;
    // The bank's own rouble figure beats any rate; the account amount gives the sign.
    if (op.op_currency == "RUB" && op.op_amount) {
        const Decimal rub = op.op_amount->abs();
        return op.amount.is_negative() ? -rub : rub;
    }
    if (const auto given = overrides.find(op.currency.view()); given != overrides.end()) {
        // Past 96 bits the product fails; such a value counts as unpriced, never wrong.
        auto value = op.amount.mul(given->second);
        if (!value) return std::nullopt;
        return value->round_dp(2);
    }
    return cbr::rub_value(book.rates, op.currency, op.amount, op.date);
}

}  // namespace korvelin::ledger
