#pragma once
// Currency conversions: the two legs of one conversion are linked through `pair`, by
// the rate stated on the arriving leg, else by rouble value within one bank and day.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "cbr/rates.hpp"
#include "ledger/book.hpp"

namespace korvelin::ledger {

namespace rates {
// (leaving, arriving) positions whose amounts fit the rate stated on the arriving leg
// ("по курсу 92.5") within one per cent; legs of kind conversion or own_transfer on
// one book day. Reads only.
std::vector<std::pair<std::size_t, std::size_t>> rate_pairs(std::span<const LedgerOp> ops);
}  // namespace rates

namespace fx_pair {
// Stated-rate pairs first, then the remaining "конвертация" legs by their rouble value
// (within ten per cent or one rouble). Sets `pair` only.
void pair_conversions(std::span<LedgerOp> ops, const cbr::CbrRates& rates);
}  // namespace fx_pair

}  // namespace korvelin::ledger
