#pragma once
// The broker's kinds as the analytics, the ledger and the taxes use them. The stored
// texts stay as the broker readers wrote them (the operation types are an open set, so
// a type no group knows keeps its text and counts as `other`); each text is read into
// its kind here, and only here.
#include <optional>
#include <span>
#include <string_view>

#include "base/enum_values.hpp"

namespace korvelin::store::invest_kinds {

// What an operation type does to money and holdings. The groups split the broker's
// types only as finely as some use needs.
enum class OperationGroup {
    input,             // "INPUT" itself: the IIS contribution
    input_other,       // the other money inputs
    input_securities,  // securities moved in
    output,            // money outputs
    output_securities,
    buy,
    sell,
    trade_other,  // a buy or a sale of a type the groups above do not list
    coupon,
    dividend,
    repayment,       // an amortisation
    repayment_full,  // the redemption
    repayment_other,
    tax,
    fee,
    other,
};
inline constexpr OperationGroup kOperationGroups[] = {
    OperationGroup::input,       OperationGroup::input_other,       OperationGroup::input_securities,
    OperationGroup::output,      OperationGroup::output_securities, OperationGroup::buy,
    OperationGroup::sell,        OperationGroup::trade_other,       OperationGroup::coupon,
    OperationGroup::dividend,    OperationGroup::repayment,         OperationGroup::repayment_full,
    OperationGroup::repayment_other, OperationGroup::tax,           OperationGroup::fee,
    OperationGroup::other,
};
static_assert(enum_values::lists_every_value(kOperationGroups), "kOperationGroups lists every OperationGroup in order");

// How a rule's text meets a type: the whole type, its start, or anywhere in it.
enum class Match { whole, prefix, part };
struct OperationRule {
    Match match;
    std::string_view text;
    OperationGroup group;
};
// The rules in their order: case-sensitive, the first that meets a type gives its group.
std::span<const OperationRule> operation_rules();
OperationGroup operation_group(std::string_view type);

// A position's own money by the type's start alone, whatever group the type falls in:
// a purchase or a sale (a type beginning "BUY" or "SELL") is paid, a coupon or a
// repayment (beginning "BOND_REPAYMENT") is received.
enum class PositionMoney { paid, received, none };
PositionMoney position_money(std::string_view type);

// The instrument kind, as the broker writes it; the rest counts as `other`.
enum class InstrumentKind { bond, share, etf, currency, other };
inline constexpr InstrumentKind kInstrumentKinds[] = {InstrumentKind::bond, InstrumentKind::share, InstrumentKind::etf,
                                                      InstrumentKind::currency, InstrumentKind::other};
static_assert(enum_values::lists_every_value(kInstrumentKinds), "kInstrumentKinds lists every InstrumentKind in order");
InstrumentKind instrument_kind(std::string_view text);
std::string_view instrument_kind_text(InstrumentKind kind);  // empty for `other`

// The account kinds as stored.
enum class AccountKind { brokerage, iis, invest_box };
inline constexpr AccountKind kAccountKinds[] = {AccountKind::brokerage, AccountKind::iis, AccountKind::invest_box};
static_assert(enum_values::lists_every_value(kAccountKinds), "kAccountKinds lists every AccountKind in order");
std::optional<AccountKind> account_kind(std::string_view text);
std::string_view account_kind_text(AccountKind kind);

}  // namespace korvelin::store::invest_kinds
