#pragma once
// The kinds of operation as stored in `operation.kind`: written on import, read by the
// ledger. Every kind is named here and only here, so a
// misspelt kind fails to compile instead of classifying an operation silently wrong.
// A stored kind missing from this table is kept and shown, and counts as no kind.
#include <string_view>

namespace korvelin::statement::op_kind {

// Statement lines.
inline constexpr std::string_view card_purchase = "card_purchase";
inline constexpr std::string_view refund = "refund";
inline constexpr std::string_view sbp_in = "sbp_in";
inline constexpr std::string_view transfer_in = "transfer_in";
inline constexpr std::string_view transfer_out = "transfer_out";
inline constexpr std::string_view transfer_from_other_bank = "transfer_from_other_bank";
inline constexpr std::string_view own_transfer = "own_transfer";
inline constexpr std::string_view conversion = "conversion";
inline constexpr std::string_view sweep_to_deposit = "sweep_to_deposit";
inline constexpr std::string_view sweep_from_deposit = "sweep_from_deposit";
inline constexpr std::string_view interest = "interest";
inline constexpr std::string_view loan_payment = "loan_payment";
inline constexpr std::string_view fee = "fee";
inline constexpr std::string_view other = "other";

// Broker account lines.
inline constexpr std::string_view coupon = "coupon";
inline constexpr std::string_view dividend = "dividend";
inline constexpr std::string_view invest_tax = "invest_tax";
inline constexpr std::string_view invest_trade = "invest_trade";

}  // namespace korvelin::statement::op_kind
