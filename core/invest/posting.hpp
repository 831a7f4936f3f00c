#pragma once
// Broker operations as the ledger and the tax year see them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "statement/op_kind.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest::posting {

// The money class of a broker operation type: none for trades, repayments and anything
// unknown. Unlike posting, the securities transfers count as in and out here.
enum class MoneyClass { in, out, coupon, dividend, tax, fee };
std::optional<MoneyClass> money_class(std::string_view kind);

// Hands each executed operation that moves money to `visit`, with its money class.
void each_executed_money(const std::vector<store::InvestOperation>& operations,
                         const std::function<void(const store::InvestOperation&, MoneyClass)>& visit);

// What a broker type posts as: the ledger kind and the title before the name.
struct Posting {
    statement::OpKind kind;
    std::string_view title;
    bool named = true;        // the instrument name follows the title
    bool counted = false;     // " × quantity" follows
};
// None for the types the ledger does not take (the securities transfers among them).
std::optional<Posting> posting_of(std::string_view type);

// The operations of one account, in their order, that the ledger cannot post beside
// the others: of those that post (executed, in roubles, not zero, of a type the
// ledger takes), each one that would carry the sum of their sizes past the kopeck
// range. None when the account's statement can hold them all: then no running total
// of it overflows.
std::vector<std::string> beyond_kopeck_range(const std::vector<store::InvestOperation>& operations);

// Writes each broker account's executed rouble money as the statement of its linked
// ledger account, linking or creating that account first; returns how many statements
// were written. All of it is one transaction (the caller's, when one is open); `now` is
// the local time stamped on the statements' rows.
Result<std::uint64_t> post_operations(store::Connection& db, Day today, std::chrono::local_seconds now);

}  // namespace korvelin::invest::posting
