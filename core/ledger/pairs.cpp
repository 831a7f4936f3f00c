/*
 * Links own transfers greedily, one best pair at a time. pair_transfers indexes incoming
 * operations by currency and amount and lists outgoing ones by book day; for each day
 * best_candidate scores what candidates_of finds, and the least pair is linked until none is left.
 * Setting `pair` on the incoming side is what removes it from later rounds.
 */
#include "ledger/pairs.hpp"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/day.hpp"

namespace korvelin::ledger::pairs {
namespace {

// Amounts equal as numbers (100.0 and 100.00) meet under one key.
struct IncomingKey {
    std::string_view currency;
    Decimal amount;
    bool operator==(const IncomingKey&) const = default;
};

struct IncomingKeyHash {
    std::size_t operator()(const IncomingKey& key) const {
        // Numbers that compare equal must hash alike, or 100.0 would not find 100.00.
        return std::hash<std::string_view>{}(key.currency) * 31u ^ key.amount.hash();
    }
};

using IncomingIndex = std::unordered_map<IncomingKey, std::vector<std::size_t>, IncomingKeyHash>;

long long days_apart(const LedgerOp& a, const LedgerOp& b) {
    const long long days = day::days_between(a.book_date, b.book_date);
    return days < 0 ? -days : days;
}

// The incoming operations that may still take the outgoing one's money.
std::vector<std::size_t> candidates_of(std::span<const LedgerOp> ops, const IncomingIndex& incoming,
                                       std::size_t outgoing) {
    const LedgerOp& out = ops[outgoing];
    std::vector<std::size_t> found;
    // The outgoing amount is negative and the index holds positive ones: −500 is looked up as 500.
    auto it = incoming.find(IncomingKey{out.currency, -out.amount});
    if (it == incoming.end()) return found;
    for (std::size_t position : it->second) {
        const LedgerOp& in = ops[position];
        if (in.pair || in.contract == out.contract) continue;
        // The distance ignores direction, so the money may be booked as arriving before it left;
        // three days still fit, four do not.
        if (days_apart(out, in) > 3) continue;
        found.push_back(position);
    }
    return found;
}

// The least candidate pair of the day's remaining outgoing operations; the first met
// wins a tie.
std::optional<CandidatePair> best_candidate(std::span<const LedgerOp> ops, const IncomingIndex& incoming,
                                            const std::vector<std::size_t>& outgoing) {
    std::optional<CandidatePair> best;
    for (std::size_t out : outgoing) {
        const std::vector<std::size_t> found = candidates_of(ops, incoming, out);
        for (std::size_t in : found) {
            // All pairs of one outgoing operation carry the same count, so the count ranks
            // outgoing operations against each other and the later score fields rank the incoming
            // ones.
            const CandidatePair pair{out, in, found.size()};
            if (!best || compare_candidates(ops, pair, *best) < 0) best = pair;
        }
    }
    return best;
}

}  // namespace

// Without a "/" the whole account is returned, because find gives npos.
std::string_view bank_of(std::string_view account) { return account.substr(0, account.find('/')); }

CandidateScore candidate_score(std::span<const LedgerOp> ops, const CandidatePair& pair) {
    const LedgerOp& out = ops[pair.outgoing];
    const LedgerOp& in = ops[pair.incoming];
    return CandidateScore{
        .count = pair.count,
        .days_apart = days_apart(out, in),
        .banks_differ = bank_of(out.account) != bank_of(in.account),
        .outgoing_account = out.account,
        .outgoing_fp = out.fp,
        .incoming_account = in.account,
        .incoming_fp = in.fp,
    };
}

// Fields compare in the order CandidateScore declares them: one candidate three days away comes
// before two candidates on the same day. At equal count and distance, a pair within one bank wins,
// since false sorts before true.
int compare_candidates(std::span<const LedgerOp> ops, const CandidatePair& a, const CandidatePair& b) {
    const auto order = candidate_score(ops, a) <=> candidate_score(ops, b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Zero amounts enter neither list. If A can take x or y and B only x, B has the lower count and
// takes x, then A takes y; letting A choose first could leave B without a partner.
void pair_transfers(std::span<LedgerOp> ops, std::span<const std::size_t> candidates) {
    IncomingIndex incoming;
    std::map<Day, std::vector<std::size_t>> outgoing_days;
    for (std::size_t position : candidates)
        if (ops[position].amount.sign() > 0)
            incoming[IncomingKey{ops[position].currency, ops[position].amount}].push_back(position);
    for (std::size_t position : candidates)
        if (ops[position].amount.sign() < 0) outgoing_days[ops[position].book_date].push_back(position);

    // Earlier days choose first; within a day the scarcest outgoing operation does,
    // and every choice changes the others' candidates, so they are collected afresh.
    for (auto& [day, outgoing] : outgoing_days) {
        while (auto best = best_candidate(ops, incoming, outgoing)) {
            LedgerOp& out = ops[best->outgoing];
            LedgerOp& in = ops[best->incoming];
            out.pair = in.id;
            in.pair = out.id;
            out.group = OpGroup::transfer;
            in.group = OpGroup::transfer;
            // candidates_of checks `pair` on the incoming side only, so the linked outgoing
            // operation has to leave the list; this also makes the loop end.
            std::erase(outgoing, best->outgoing);
        }
    }
}

}  // namespace korvelin::ledger::pairs
