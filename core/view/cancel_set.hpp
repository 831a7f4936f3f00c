#pragma once
// Cancellations in the feed: an incoming "Отмена …" or "СТОРНО …" and the charge it
// takes back are shown marked and left out of the totals.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "ledger/book.hpp"

namespace korvelin::view::marks {

// "(?i)^(отмена|сторно)\b", compiled once per process.
extern const regex::StaticPattern cancel_pattern;

}  // namespace korvelin::view::marks

namespace korvelin::view::operations {

using CancelSet = std::unordered_set<std::int64_t>;

// Every cancellation (a credit whose description matches the pattern) with the charge
// it cancels: same account and absolute amount, made (operation day) the same day or up
// to 30 days before the cancellation was made, and not yet taken; of several, the latest
// made, then the latest booked, then the highest id. Book days do not limit: a charge is
// often booked days after the shop cancelled it.
// `ops` are in book order.
CancelSet cancelled_ops(const std::vector<ledger::LedgerOp>& ops);

}  // namespace korvelin::view::operations
