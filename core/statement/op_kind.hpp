#pragma once
// The kinds of operation as stored in `operation.kind`: written on import, read by the
// ledger. Every kind's stored text is spelt in op_kind.cpp and only there, so code
// names the enum and a new kind shows in every `switch` over it.
// A stored kind missing from this table is kept and shown, and counts as no kind.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/enum_values.hpp"

namespace korvelin::statement {

enum class OpKind : std::uint8_t {
    // Statement lines.
    card_purchase,
    refund,
    sbp_in,
    transfer_in,
    transfer_out,
    transfer_from_other_bank,
    own_transfer,
    conversion,
    sweep_to_deposit,
    sweep_from_deposit,
    interest,
    loan_payment,
    fee,
    other,
    // Broker account lines.
    coupon,
    dividend,
    invest_tax,
    invest_trade,
};

// Every kind, in the enum's order.
inline constexpr OpKind kOpKinds[] = {
    OpKind::card_purchase,      OpKind::refund,   OpKind::sbp_in,       OpKind::transfer_in,
    OpKind::transfer_out,       OpKind::transfer_from_other_bank,       OpKind::own_transfer,
    OpKind::conversion,         OpKind::sweep_to_deposit,               OpKind::sweep_from_deposit,
    OpKind::interest,           OpKind::loan_payment,                   OpKind::fee,
    OpKind::other,              OpKind::coupon,   OpKind::dividend,     OpKind::invest_tax,
    OpKind::invest_trade,
};
static_assert(enum_values::lists_every_value(kOpKinds), "kOpKinds lists every OpKind in order");

// The text stored in `operation.kind`.
std::string_view op_kind_text(OpKind kind);
// The kind a stored text names; none for an empty text or one missing from the table.
std::optional<OpKind> op_kind_of(std::string_view text);
// The kind as the user reads it on the operation card: «оплата картой».
std::string_view op_kind_caption(OpKind kind);

}  // namespace korvelin::statement
