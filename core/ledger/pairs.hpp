#pragma once
// Own transfers: an outgoing and an incoming candidate of the same currency and amount
// on different contracts, at most three days apart, are linked both ways.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "ledger/book.hpp"

namespace korvelin::ledger::pairs {

// (outgoing, incoming, candidate count of the outgoing one at the time).
struct CandidatePair {
    std::size_t outgoing = 0;
    std::size_t incoming = 0;
    std::size_t count = 0;
};

struct CandidateScore {
    std::size_t count = 0;
    long long days_apart = 0;
    bool banks_differ = false;
    std::string_view outgoing_account;
    std::string_view outgoing_fp;
    std::string_view incoming_account;
    std::string_view incoming_fp;

    auto operator<=>(const CandidateScore&) const = default;
};

// The text of the folder before the first "/".
std::string_view bank_of(std::string_view account);

CandidateScore candidate_score(std::span<const LedgerOp> ops, const CandidatePair& pair);
// <0, 0 or >0.
int compare_candidates(std::span<const LedgerOp> ops, const CandidatePair& a, const CandidatePair& b);

// Links the pairs among `candidates` (ascending positions in `ops`): `pair` both ways
// and the group "перевод". Nothing else is touched.
void pair_transfers(std::span<LedgerOp> ops, std::span<const std::size_t> candidates);

}  // namespace korvelin::ledger::pairs
