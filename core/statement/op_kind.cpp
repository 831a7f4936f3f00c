#include "statement/op_kind.hpp"

namespace korvelin::statement {

std::string_view op_kind_text(OpKind kind) {
    switch (kind) {
        case OpKind::card_purchase: return "card_purchase";
        case OpKind::refund: return "refund";
        case OpKind::sbp_in: return "sbp_in";
        case OpKind::transfer_in: return "transfer_in";
        case OpKind::transfer_out: return "transfer_out";
        case OpKind::transfer_from_other_bank: return "transfer_from_other_bank";
        case OpKind::own_transfer: return "own_transfer";
        case OpKind::conversion: return "conversion";
        case OpKind::sweep_to_deposit: return "sweep_to_deposit";
        case OpKind::sweep_from_deposit: return "sweep_from_deposit";
        case OpKind::interest: return "interest";
        case OpKind::loan_payment: return "loan_payment";
        case OpKind::fee: return "fee";
        case OpKind::other: return "other";
        case OpKind::coupon: return "coupon";
        case OpKind::dividend: return "dividend";
        case OpKind::invest_tax: return "invest_tax";
        case OpKind::invest_trade: return "invest_trade";
    }
    return {};
}

std::optional<OpKind> op_kind_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (OpKind kind : kOpKinds)
        if (op_kind_text(kind) == text) return kind;
    return std::nullopt;
}

}  // namespace korvelin::statement
