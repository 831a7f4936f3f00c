/*
 * Turns the broker's stored texts into enum kinds and, for instruments and accounts, back into
 * text. An operation type runs down an ordered rule table, while instrument and account texts are
 * compared with what the kind-to-text functions return, so each spelling stands once and both
 * directions agree. Nothing here keeps state or reports an error: an unknown text gets a fallback
 * value.
 */
#include "store/invest_kinds.hpp"

namespace korvelin::store::invest_kinds {

namespace {

using enum OperationGroup;
using enum Match;

// Order decides where rules overlap. "INPUT_SECURITIES" must precede the "INPUT" prefix or it
// would become input_other; "BOND_REPAYMENT_TAX" passes the whole-text rules and meets "TAX"
// before the last prefix, so it is tax, not repayment_other.
constexpr OperationRule kOperationRules[] = {
    {whole, "INPUT", input},
    {whole, "INPUT_SECURITIES", input_securities},
    {prefix, "INPUT", input_other},
    {whole, "INP_MULTI", input_other},
    {whole, "OUTPUT_SECURITIES", output_securities},
    {prefix, "OUTPUT", output},
    {whole, "OUT_MULTI", output},
    {whole, "BUY", buy},
    {whole, "BUY_CARD", buy},
    {whole, "BUY_MARGIN", buy},
    {whole, "SELL", sell},
    {whole, "SELL_CARD", sell},
    {whole, "SELL_MARGIN", sell},
    {whole, "COUPON", coupon},
    {whole, "DIV_EXT", dividend},
    {whole, "DIVIDEND", dividend},
    {whole, "DIVIDEND_TRANSFER", dividend},
    {whole, "BOND_REPAYMENT", repayment},
    {whole, "BOND_REPAYMENT_FULL", repayment_full},
    {part, "TAX", tax},
    {part, "FEE", fee},
    {part, "COMMISSION", fee},
    {prefix, "BUY", trade_other},
    {prefix, "SELL", trade_other},
    {prefix, "BOND_REPAYMENT", repayment_other},
};

bool meets(const OperationRule& rule, std::string_view type) {
    switch (rule.match) {
        case whole: return type == rule.text;
        case prefix: return type.starts_with(rule.text);
        case part: return type.find(rule.text) != std::string_view::npos;
    }
    return false;
}

}  // namespace

std::span<const OperationRule> operation_rules() { return kOperationRules; }

OperationGroup operation_group(std::string_view type) {
    for (const OperationRule& rule : kOperationRules)
        if (meets(rule, type)) return rule.group;
    return other;
}

PositionMoney position_money(std::string_view type) {
    if (type.starts_with("BUY") || type.starts_with("SELL")) return PositionMoney::paid;
    // "COUPON" must match whole, so "COUPON_TAX" gives none, yet "BOND_REPAYMENT_TAX" is received
    // here although its group is tax.
    if (type == "COUPON" || type.starts_with("BOND_REPAYMENT")) return PositionMoney::received;
    return PositionMoney::none;
}

InstrumentKind instrument_kind(std::string_view text) {
    for (InstrumentKind kind : kInstrumentKinds)
        if (kind != InstrumentKind::other && text == instrument_kind_text(kind)) return kind;
    return InstrumentKind::other;
}

std::string_view instrument_kind_text(InstrumentKind kind) {
    switch (kind) {
        case InstrumentKind::bond: return "bond";
        case InstrumentKind::share: return "share";
        case InstrumentKind::etf: return "etf";
        case InstrumentKind::currency: return "currency";
        case InstrumentKind::other: break;
    }
    return {};
}

// An empty or unknown text gives nullopt, as no listed kind has an empty text.
std::optional<AccountKind> account_kind(std::string_view text) {
    for (AccountKind kind : kAccountKinds)
        if (text == account_kind_text(kind)) return kind;
    return std::nullopt;
}

std::string_view account_kind_text(AccountKind kind) {
    switch (kind) {
        // Stored rows hold these exact texts; after a change here, rows with the old spelling
        // would read as nullopt.
        case AccountKind::brokerage: return "брокерский";
        case AccountKind::iis: return "ИИС";
        case AccountKind::invest_box: return "инвесткопилка";
    }
    return {};
}

}  // namespace korvelin::store::invest_kinds
