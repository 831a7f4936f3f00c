#pragma once
// The broker's kinds as the analytics, the ledger and the taxes use them. The stored
// texts stay as the broker readers wrote them (the operation types are an open set, so
// a type no group knows keeps its text and counts as `other`); each text is read into
// its kind here, and only here.
#include <optional>
#include <string_view>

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

// Read top to bottom on the whole type, case-sensitive; the first match wins.
OperationGroup operation_group(std::string_view type);

// The money class of a broker operation: none for trades, repayments and anything
// unknown. Unlike the ledger's postings, the securities transfers count as in and out.
enum class MoneyClass { in, out, coupon, dividend, tax, fee };
std::optional<MoneyClass> money_class(OperationGroup group);
std::optional<MoneyClass> money_class(std::string_view type);

// The instrument kind, as the broker writes it; the rest counts as `other`.
enum class InstrumentKind { bond, share, etf, currency, other };
InstrumentKind instrument_kind(std::string_view text);

// The account kinds as stored.
enum class AccountKind { brokerage, iis, invest_box };
std::optional<AccountKind> account_kind(std::string_view text);
std::string_view account_kind_text(AccountKind kind);

}  // namespace korvelin::store::invest_kinds
