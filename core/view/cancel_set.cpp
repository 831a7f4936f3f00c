/*
 * Collects the ids of cancellations together with the charges they cancel. One pass indexes the
 * negative operations by account and absolute amount; a second takes each positive operation whose
 * description opens with a cancelling word and looks for its charge there.
 */
#include "view/cancel_set.hpp"

#include <string_view>
#include <unordered_map>

namespace korvelin::view::marks {

const Regex& cancel_pattern() {
    static const RegexPtr pattern = regex::compile_static("(?i)^(отмена|сторно)\\b");
    return *pattern;
}

}  // namespace korvelin::view::marks

namespace korvelin::view::operations {
namespace {

// How far back a cancellation looks for its charge.
constexpr long long kCancelDays = 30;

// The account is a view into the operations, so the index must not outlive them.
struct ChargeKey {
    std::string_view account;
    Decimal amount;  // absolute; 1.5 and 1.50 are one key
    bool operator==(const ChargeKey&) const = default;
};

struct ChargeKeyHash {
    std::size_t operator()(const ChargeKey& k) const {
        return std::hash<std::string_view>{}(k.account) * 31 + k.amount.hash();
    }
};

}  // namespace

CancelSet cancelled_ops(const std::vector<ledger::LedgerOp>& ops) {
    std::unordered_map<ChargeKey, std::vector<const ledger::LedgerOp*>, ChargeKeyHash> charges;
    for (const auto& op : ops) {
        if (op.amount.sign() < 0) charges[ChargeKey{op.account.view(), op.amount.abs()}].push_back(&op);
    }
    CancelSet set;
    const Regex& pattern = marks::cancel_pattern();
    for (const auto& op : ops) {
        if (op.amount.sign() <= 0 || !regex::is_match(pattern, op.description.view())) continue;
        // Entered before the search, so a cancellation without a matching charge is still in the
        // set.
        set.insert(op.id);
        auto found = charges.find(ChargeKey{op.account.view(), op.amount});
        if (found == charges.end()) continue;
        const Day earliest = day::add_days(op.book_date, -kCancelDays);
        // Book order: the last fitting charge is the latest by book date, then id.
        const auto& list = found->second;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ledger::LedgerOp& charge = **it;
            if (charge.book_date > op.book_date) continue;
            if (charge.book_date < earliest) break;
            // A failed insert means an earlier cancellation took this charge, so the walk goes on
            // to an older one. With equal charges on 1 and 5 March and cancellations on 6 and 7
            // March, the first takes 5 March and the second 1 March.
            if (set.insert(charge.id).second) break;
        }
    }
    return set;
}

}  // namespace korvelin::view::operations
