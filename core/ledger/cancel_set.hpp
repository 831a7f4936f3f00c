#pragma once
// Cancellations: an incoming "Отмена …" or "СТОРНО …" and the charge it takes back.
// Neither counts in any sum of spending or income, whichever month or side each falls
// on; the feed shows both marked.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "ledger/book.hpp"

namespace korvelin::ledger {

// "(?i)^(отмена|сторно)\b", compiled once per process.
extern const regex::StaticPattern cancel_pattern;

using CancelSet = std::unordered_set<std::int64_t>;

// Every cancellation (a credit whose description matches the pattern) with the charge
// it cancels: same account and absolute amount, made (operation day) the same day or up
// to 30 days before the cancellation was made, and not yet taken; of several, the latest
// made, then the latest booked, then the highest id. Book days do not limit: a charge is
// often booked days after the shop cancelled it.
// `ops` are in book order.
CancelSet cancelled_ops(const std::vector<LedgerOp>& ops);

// The cancel set of the whole book, found once and kept in its memo: a pair across a
// period's edge is one pair in every period.
std::shared_ptr<const CancelSet> cancelled(const Book& book);

}  // namespace korvelin::ledger
