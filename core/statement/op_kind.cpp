/*
 * Translates operation kinds to and from their identifier texts, and gives each a Russian caption.
 * The identifiers come from a switch, and the reverse lookup searches that same switch, so the two
 * directions cannot disagree. Captions sit in a table indexed by the kind's numeric value, whose
 * order is checked at compile time.
 */
#include "statement/op_kind.hpp"

#include <cstddef>
#include <iterator>

namespace korvelin::statement {

namespace {

struct KindCaption {
    OpKind kind;
    std::string_view caption;
};

// One row per kind, in the order of kOpKinds.
constexpr KindCaption kCaptions[] = {
    {OpKind::card_purchase, "оплата картой"},
    {OpKind::refund, "возврат покупки"},
    {OpKind::sbp_in, "входящий перевод по СБП"},
    {OpKind::transfer_in, "входящий перевод"},
    {OpKind::transfer_out, "исходящий перевод"},
    {OpKind::transfer_from_other_bank, "перевод из другого банка"},
    {OpKind::own_transfer, "между своими счетами"},
    {OpKind::conversion, "обмен валюты"},
    {OpKind::sweep_to_deposit, "перевод на вклад"},
    {OpKind::sweep_from_deposit, "перевод со вклада"},
    {OpKind::interest, "проценты"},
    {OpKind::loan_payment, "платёж по кредиту"},
    {OpKind::fee, "комиссия"},
    {OpKind::other, "прочее"},
    {OpKind::coupon, "купон"},
    {OpKind::dividend, "дивиденды"},
    {OpKind::invest_tax, "налог брокера"},
    {OpKind::invest_trade, "сделка с ценными бумагами"},
};

// The sizes are compared first, so the loop cannot index past the shorter table. A missing,
// misplaced or empty caption then stops the build instead of showing a wrong text.
consteval bool captions_follow_kinds() {
    if (std::size(kCaptions) != std::size(kOpKinds)) return false;
    for (std::size_t i = 0; i < std::size(kOpKinds); ++i)
        if (kCaptions[i].kind != kOpKinds[i] || kCaptions[i].caption.empty()) return false;
    return true;
}
static_assert(captions_follow_kinds(), "kCaptions gives every OpKind a caption, in the order of kOpKinds");

}  // namespace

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
    // Reached only by a value that is none of the kinds above, such as one cast from a number.
    return {};
}

std::optional<OpKind> op_kind_of(std::string_view text) {
    // An empty text is what op_kind_text gives for a kind it has no case for, so it must not be
    // allowed to match one. The comparison below is exact: "Refund" gives none.
    if (text.empty()) return std::nullopt;
    for (OpKind kind : kOpKinds)
        if (op_kind_text(kind) == text) return kind;
    return std::nullopt;
}

std::string_view op_kind_caption(OpKind kind) {
    // The value is used as a row number without a range check, so `kind` must be a real
    // enumerator. The assertion above compares the rows with kOpKinds, not with numeric values, so
    // kOpKinds has to list the kinds by value from zero. A new kind needs its row at the same
    // position.
    return kCaptions[static_cast<std::size_t>(kind)].caption;
}

}  // namespace korvelin::statement
