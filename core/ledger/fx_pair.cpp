/*
 * Works over one list of operations in two passes and refers to legs by their positions in it. The
 * first pass gathers the conversion kinds by book day, reads a rate from the arriving leg's text
 * and looks for a leaving leg that fits it. The second takes conversion legs still without a pair,
 * values each in roubles at the rate of its own date and accepts the closest values first. Both
 * end in link, which stores ids, not positions.
 */
#include "ledger/fx_pair.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "ledger/pairs.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::ledger {
namespace {

const regex::StaticPattern stated_rate_pattern{R"(по курсу (\d+(?:\.\d+)?))"};

// None when the text states no rate or the figure does not parse; rate_pairs then passes over that
// arriving leg.
std::optional<Decimal> stated_rate(std::string_view text) {
    auto match = regex::find(stated_rate_pattern(), text);
    if (!match) return std::nullopt;
    auto rate = Decimal::parse(match->group(text, 1).value_or(""));
    if (!rate) return std::nullopt;
    return *rate;
}

// |a − b| ≤ tolerance × max(a, b); an overflow is no fit.
bool within(const Decimal& a, const Decimal& b, const Decimal& tolerance) {
    auto difference = a.sub(b);
    auto bound = tolerance.mul(std::max(a, b));
    return difference && bound && difference->abs() <= *bound;
}

// The rate alone does not tell which currency it prices, so both directions are tried. At 92.5,
// −100 leaving and 9200 arriving fit as a sale: 9250 and 9200 differ by 50, under the bound of
// 92.5. With −9250 leaving and 100 arriving the sale gives 855625 and fails, then 100 × 92.5 meets
// 9250.
bool fits_rate(const Decimal& leaving, const Decimal& arriving, const Decimal& rate) {
    static const Decimal one_percent = Decimal::parse("0.01").value();
    const Decimal paid = leaving.abs();
    // Currency sold: the leaving amount times the rate arrives.
    if (auto sold = paid.mul(rate); sold && within(*sold, arriving, one_percent)) return true;
    // Currency bought: the arriving amount times the rate left.
    if (auto bought = arriving.mul(rate); bought && within(paid, *bought, one_percent)) return true;
    return false;
}

bool is_conversion_kind(const LedgerOp& op) {
    return op.kind == statement::OpKind::own_transfer || op.kind == statement::OpKind::conversion;
}

// rate_pairs does not look at `pair`, so this check is what keeps a leg linked earlier from being
// given a second partner.
void link(LedgerOp& a, LedgerOp& b) {
    if (a.pair || b.pair) return;
    a.pair = b.id;
    b.pair = a.id;
}

std::optional<Decimal> rouble_value(const cbr::CbrRates& rates, const LedgerOp& op) {
    auto rate = cbr::rate_on(rates, op.currency, op.date);
    if (!rate) return std::nullopt;
    auto value = op.amount.abs().mul(rate->rate);
    if (!value) return std::nullopt;
    return *value;
}

struct Candidate {
    Decimal relative;
    std::size_t leaving = 0;
    std::size_t arriving = 0;
};

// The relative difference of two rouble values when they are close enough: within ten
// per cent of the larger, or within one rouble.
std::optional<Decimal> close_values(const Decimal& a, const Decimal& b) {
    static const Decimal ten_percent = Decimal::parse("0.10").value();
    static const Decimal one_rouble = Decimal::from_int(1);
    auto difference = a.sub(b);
    if (!difference) return std::nullopt;
    const Decimal d = difference->abs();
    const Decimal larger = std::max(a, b);
    auto bound = ten_percent.mul(larger);
    if (!bound) return std::nullopt;
    // Refused only when past both limits: 5.00 and 5.80 differ by 0.80, more than 0.58 but within
    // a rouble, and stay; 100 and 115 differ by 15, past 11.5 and past a rouble, and go.
    if (d > *bound && d > one_rouble) return std::nullopt;
    // Both legs worth nothing differ by nothing.
    if (larger.is_zero()) return Decimal();
    auto relative = d.div(larger);
    if (!relative) return std::nullopt;
    return *relative;
}

// Lists every acceptable leaving and arriving combination of different currencies, closest first.
// One leg may stand in several of them, so the caller has to choose.
std::vector<Candidate> group_candidates(std::span<const LedgerOp> ops, const cbr::CbrRates& rates,
                                        const std::vector<std::size_t>& legs) {
    std::vector<Candidate> found;
    for (std::size_t x : legs) {
        if (ops[x].amount.sign() >= 0) continue;
        auto vx = rouble_value(rates, ops[x]);
        if (!vx) continue;
        for (std::size_t y : legs) {
            if (ops[y].amount.sign() <= 0 || ops[y].currency == ops[x].currency) continue;
            auto vy = rouble_value(rates, ops[y]);
            if (!vy) continue;
            if (auto relative = close_values(*vx, *vy)) found.push_back(Candidate{*relative, x, y});
        }
    }
    // Equal differences fall back to positions, which keeps the choice of pairs the same from run
    // to run.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.relative != b.relative) return a.relative < b.relative;
        if (a.leaving != b.leaving) return a.leaving < b.leaving;
        return a.arriving < b.arriving;
    });
    return found;
}

}  // namespace

namespace rates {

// Each arriving leg takes the first leaving leg that fits, not the closest one. `used` is indexed
// by place in the day's list, while the returned positions are those in `ops`.
std::vector<std::pair<std::size_t, std::size_t>> rate_pairs(std::span<const LedgerOp> ops) {
    std::map<Day, std::vector<std::size_t>> days;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (is_conversion_kind(ops[i])) days[ops[i].book_date].push_back(i);

    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const auto& [day, list] : days) {
        std::vector<bool> used(list.size(), false);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const LedgerOp& arriving = ops[list[i]];
            if (arriving.amount.sign() <= 0 || used[i]) continue;
            auto rate = stated_rate(arriving.text);
            if (!rate) continue;
            for (std::size_t j = 0; j < list.size(); ++j) {
                const LedgerOp& leaving = ops[list[j]];
                if (leaving.amount.sign() >= 0 || used[j] || leaving.currency == arriving.currency) continue;
                if (!fits_rate(leaving.amount, arriving.amount, *rate)) continue;
                found.emplace_back(list[j], list[i]);
                used[i] = used[j] = true;
                break;
            }
        }
    }
    return found;
}

}  // namespace rates

namespace fx_pair {

void pair_conversions(std::span<LedgerOp> ops, const cbr::CbrRates& rates) {
    // Linked before the groups are built, since those take only legs without a pair.
    for (auto [leaving, arriving] : rates::rate_pairs(ops)) link(ops[leaving], ops[arriving]);

    std::map<std::pair<Day, std::string_view>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].group == OpGroup::conversion && !ops[i].pair)
            groups[{ops[i].book_date, pairs::bank_of(ops[i].account)}].push_back(i);

    std::vector<std::pair<std::size_t, std::size_t>> kept;
    for (const auto& [key, legs] : groups) {
        std::vector<std::size_t> taken;
        auto is_taken = [&](std::size_t i) { return std::find(taken.begin(), taken.end(), i) != taken.end(); };
        // With the closest first, a leaving leg worth 1000 takes an arriving 1010 (about 0.0099
        // apart) before 1050 (about 0.048); the later candidate is then skipped because its
        // leaving leg is taken.
        for (const Candidate& c : group_candidates(ops, rates, legs)) {
            if (is_taken(c.leaving) || is_taken(c.arriving)) continue;
            taken.push_back(c.leaving);
            taken.push_back(c.arriving);
            kept.emplace_back(c.leaving, c.arriving);
        }
    }
    for (auto [leaving, arriving] : kept) link(ops[leaving], ops[arriving]);
}

}  // namespace fx_pair
}  // namespace korvelin::ledger
