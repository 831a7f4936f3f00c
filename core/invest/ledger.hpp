#pragma once
// Broker operations as the ledger and the tax year see them.
#include <optional>
#include <string_view>

namespace korvelin::invest::ledger {

// The money class of a broker operation type: "in", "out", "coupon", "dividend", "tax"
// or "fee"; none for trades, repayments and anything unknown. Unlike posting, the
// securities transfers count as "in" and "out" here.
std::optional<std::string_view> money_class(std::string_view kind);

}  // namespace korvelin::invest::ledger
