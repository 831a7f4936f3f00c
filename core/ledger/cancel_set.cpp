#include "ledger/cancel_set.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace korvelin::ledger {

const regex::StaticPattern cancel_pattern{"(?i)^(отмена|сторно)\\b"};

namespace {

// How far back a cancellation looks for its charge.
constexpr long long kCancelDays = 30;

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

// How an amount is written, its mantissa and scale: 1.5 and 1.50 are two forms of one
// amount. Forms are kept up to this scale; an amount written with more decimals is
// always looked up by value.
constexpr std::uint32_t kFormScales = 4;

struct AmountForm {
    unsigned __int128 mantissa = 0;
    std::uint32_t scale = 0;
    bool operator==(const AmountForm&) const = default;
};

struct AmountFormHash {
    std::size_t operator()(const AmountForm& f) const {
        const auto low = static_cast<std::uint64_t>(f.mantissa);
        const auto high = static_cast<std::uint64_t>(f.mantissa >> 64);
        return std::hash<std::uint64_t>{}(low ^ (high * 0x9e3779b97f4a7c15ULL) ^ (std::uint64_t{f.scale} << 56));
    }
};

using AmountForms = std::unordered_set<AmountForm, AmountFormHash>;

void add_forms(AmountForms& forms, const Decimal& amount) {
    const Decimal normal = amount.normalize();
    unsigned __int128 mantissa = normal.mantissa();
    for (std::uint32_t scale = normal.scale(); scale <= kFormScales; ++scale, mantissa *= 10)
        forms.insert({mantissa, scale});
}

// False only when no amount of `forms` can equal `amount` in absolute value: a cheap
// test that spares most charges the dearer lookup by account and value.
bool may_equal(const AmountForms& forms, const Decimal& amount) {
    return amount.scale() > kFormScales || forms.contains({amount.mantissa(), amount.scale()});
}

// The pattern starts with "о" or "с" in either case; most texts are settled by their
// first letter without running it.
bool is_cancellation(std::string_view description) {
    static constexpr std::string_view kFirstLetters[] = {"о", "О", "с", "С"};
    bool may = false;
    for (std::string_view letter : kFirstLetters) may = may || description.starts_with(letter);
    return may && regex::is_match(cancel_pattern(), description);
}

// Ascending; a cancellation takes the last fitting charge: the latest made, then the
// latest booked, then the highest id.
bool charge_order(const LedgerOp* a, const LedgerOp* b) {
    return std::tie(a->date, a->book_date, a->id) < std::tie(b->date, b->book_date, b->id);
}

}  // namespace

CancelSet cancelled_ops(const std::vector<LedgerOp>& ops) {
    std::vector<const LedgerOp*> cancellations;  // book order
    for (const auto& op : ops) {
        if (op.amount.sign() > 0 && is_cancellation(op.description.view())) cancellations.push_back(&op);
    }
    CancelSet set;
    if (cancellations.empty()) return set;

    // Only the charges that some cancellation may take.
    std::unordered_map<ChargeKey, std::vector<const LedgerOp*>, ChargeKeyHash> charges;
    AmountForms forms;
    for (const auto* op : cancellations) {
        if (charges.try_emplace(ChargeKey{op->account.view(), op->amount}).second) add_forms(forms, op->amount);
    }
    for (const auto& op : ops) {
        if (op.amount.sign() >= 0 || !may_equal(forms, op.amount)) continue;
        auto found = charges.find(ChargeKey{op.account.view(), op.amount.abs()});
        if (found != charges.end()) found->second.push_back(&op);
    }
    // A bank may book a charge days after the cancellation of it, so the operation day
    // decides; the last fitting charge in this order is the one taken.
    for (auto& entry : charges) std::sort(entry.second.begin(), entry.second.end(), charge_order);

    for (const auto* op : cancellations) {
        set.insert(op->id);
        const Day earliest = day::add_days(op->date, -kCancelDays);
        const auto& list = charges.at(ChargeKey{op->account.view(), op->amount});
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const LedgerOp& charge = **it;
            if (charge.date > op->date) continue;
            if (charge.date < earliest) break;
            if (set.insert(charge.id).second) break;
        }
    }
    return set;
}

std::shared_ptr<const CancelSet> cancelled(const Book& book) {
    return book.memo.cancelled([&] { return std::make_shared<const CancelSet>(cancelled_ops(book.ops)); });
}

}  // namespace korvelin::ledger
