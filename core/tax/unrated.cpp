/*
 * Counts the salary and interest operations that have no rouble amount and writes one note per
 * kind and currency about them. Each kind is counted in its own pass into one shared map, whose
 * key order then fixes the order of the notes.
 */
#include "tax/unrated.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "ledger/report.hpp"

namespace korvelin::tax::year {
namespace {

struct Unrated {
    int count = 0;
    Day first;
    Day last;
};

// Keyed by the kind's place in the notes, then the currency.
using UnratedMap = std::map<std::pair<int, std::string>, Unrated>;

void count_unrated(const ledger::Book& book, std::span<const ledger::LedgerOp> ops, std::string_view code,
                   bool incoming_only, int place, UnratedMap& out) {
    for (const ledger::LedgerOp& op : ops) {
        // With `incoming_only`, zero and negative amounts are skipped, matching the salary sum;
        // interest passes false and counts amounts of either sign.
        if (op.category_code != code || (incoming_only && op.amount <= Decimal{})) continue;
        if (ledger::amount_rub(book, op)) continue;
        Unrated& entry = out[{place, op.currency.str()}];
        // Operations come in book-date order, but the note shows `op.date`, which may run
        // differently, so both ends are tracked by comparison. The first hit sets them outright,
        // because a new entry holds no day yet.
        entry.first = entry.count == 0 ? op.date : std::min(entry.first, op.date);
        entry.last = entry.count == 0 ? op.date : std::max(entry.last, op.date);
        ++entry.count;
    }
}

}  // namespace

std::vector<std::string> unrated_notes(const ledger::Book& book, std::span<const ledger::LedgerOp> salary_ops,
                                       std::span<const ledger::LedgerOp> interest_ops) {
    static constexpr std::string_view kKinds[] = {"зарплата", "проценты"};
    UnratedMap unrated;
    // The same operations the salary and the interest sum, so what one skips is named here.
    count_unrated(book, salary_ops, "salary", true, 0, unrated);
    count_unrated(book, interest_ops, "interest", false, 1, unrated);
    std::vector<std::string> notes;
    for (const auto& [key, entry] : unrated) {
        notes.push_back(::fmt::format("Без курса ЦБ не вошли: {} в {} — {} опер. с {} по {}",
                                      kKinds[static_cast<std::size_t>(key.first)], key.second, entry.count,
                                      day::dotted(entry.first), day::dotted(entry.last)));
    }
    return notes;
}

}  // namespace korvelin::tax::year
