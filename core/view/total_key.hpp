#pragma once
// The order of own accounts without statements in the unpaired-transfer summary: the
// most money moved either way first.
#include "base/decimal.hpp"
#include "records/untracked_summary.hpp"

namespace korvelin::view::overview {

// Incoming plus outgoing roubles of the account.
Decimal total_key(const records::UntrackedAccount& account);
// For a stable sort: `a` goes ahead of `b` only when its total is greater, so equal
// totals keep the order in which they were gathered.
bool cmp_by_total(const records::UntrackedAccount& a, const records::UntrackedAccount& b);

}  // namespace korvelin::view::overview
