#include "store/invest_kinds.hpp"

namespace korvelin::store::invest_kinds {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

OperationGroup operation_group(std::string_view type) {
    using enum OperationGroup;
    if (type == "INPUT") return input;
    if (type == "INPUT_SECURITIES") return input_securities;
    if (type.starts_with("INPUT") || type == "INP_MULTI") return input_other;
    if (type == "OUTPUT_SECURITIES") return output_securities;
    if (type.starts_with("OUTPUT") || type == "OUT_MULTI") return output;
    if (type == "BUY" || type == "BUY_CARD" || type == "BUY_MARGIN") return buy;
    if (type == "SELL" || type == "SELL_CARD" || type == "SELL_MARGIN") return sell;
    if (type == "COUPON") return coupon;
    if (type == "DIV_EXT" || type == "DIVIDEND" || type == "DIVIDEND_TRANSFER") return dividend;
    if (type == "BOND_REPAYMENT") return repayment;
    if (type == "BOND_REPAYMENT_FULL") return repayment_full;
    if (contains(type, "TAX")) return tax;
    if (contains(type, "FEE") || contains(type, "COMMISSION")) return fee;
    if (type.starts_with("BUY") || type.starts_with("SELL")) return trade_other;
    if (type.starts_with("BOND_REPAYMENT")) return repayment_other;
    return other;
}

std::optional<MoneyClass> money_class(OperationGroup group) {
    switch (group) {
        case OperationGroup::input:
        case OperationGroup::input_other:
        case OperationGroup::input_securities: return MoneyClass::in;
        case OperationGroup::output:
        case OperationGroup::output_securities: return MoneyClass::out;
        case OperationGroup::coupon: return MoneyClass::coupon;
        case OperationGroup::dividend: return MoneyClass::dividend;
        case OperationGroup::tax: return MoneyClass::tax;
        case OperationGroup::fee: return MoneyClass::fee;
        case OperationGroup::buy:
        case OperationGroup::sell:
        case OperationGroup::trade_other:
        case OperationGroup::repayment:
        case OperationGroup::repayment_full:
        case OperationGroup::repayment_other:
        case OperationGroup::other: break;
    }
    return std::nullopt;
}

std::optional<MoneyClass> money_class(std::string_view type) { return money_class(operation_group(type)); }

InstrumentKind instrument_kind(std::string_view text) {
    if (text == "bond") return InstrumentKind::bond;
    if (text == "share") return InstrumentKind::share;
    if (text == "etf") return InstrumentKind::etf;
    if (text == "currency") return InstrumentKind::currency;
    return InstrumentKind::other;
}

std::optional<AccountKind> account_kind(std::string_view text) {
    for (AccountKind kind : {AccountKind::brokerage, AccountKind::iis, AccountKind::invest_box})
        if (text == account_kind_text(kind)) return kind;
    return std::nullopt;
}

std::string_view account_kind_text(AccountKind kind) {
    switch (kind) {
        case AccountKind::brokerage: return "брокерский";
        case AccountKind::iis: return "ИИС";
        case AccountKind::invest_box: return "инвесткопилка";
    }
    return {};
}

}  // namespace korvelin::store::invest_kinds
