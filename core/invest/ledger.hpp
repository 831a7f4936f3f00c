#pragma once
// Broker operations as the ledger and the tax year see them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/result.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest::ledger {

// The money class of a broker operation type: "in", "out", "coupon", "dividend", "tax"
// or "fee"; none for trades, repayments and anything unknown. Unlike posting, the
// securities transfers count as "in" and "out" here.
std::optional<std::string_view> money_class(std::string_view kind);

// What a broker type posts as: the ledger kind and the title before the name.
struct Posting {
    std::string_view kind;
    std::string_view title;
    bool named = true;        // the instrument name follows the title
    bool counted = false;     // " × quantity" follows
};
// None for the types the ledger does not take (the securities transfers among them).
std::optional<Posting> posting_of(std::string_view type);

// Writes each broker account's executed rouble money as the statement of its linked
// ledger account, linking or creating that account first; returns how many statements
// were written.
Result<std::uint64_t> post_operations(store::Connection& db, Day today);

}  // namespace korvelin::invest::ledger
