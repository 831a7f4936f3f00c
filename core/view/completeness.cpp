/*
 * Builds the completeness page: own transfers without a second side, and what the statements fail
 * to cover. Unpaired operations from the whole history are grouped by account and guessed source,
 * summed in roubles and ordered by volume. The statements then supply each account's span, the
 * gaps inside it and the statements with level 'none'. Groups hold pointers to operations rather
 * than copies, so the history they come from has to outlive them.
 */
#include "view/completeness.hpp"

#include <algorithm>
#include <set>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/classified.hpp"
#include "ledger/title.hpp"
#include "store/query.hpp"
#include "view/bank_template.hpp"

namespace korvelin::view::completeness {
namespace {

Status add_to(Decimal& sum, const Decimal& value) {
    KRV_TRY(sum, sum.add(value));
    return {};
}

// The folder itself serves as the name when the book has none for it.
std::string account_name(const ledger::Book& book, std::string_view folder) {
    const auto found = book.account_names.find(folder);
    return found == book.account_names.end() ? std::string(folder) : found->second;
}

}  // namespace

WholeHistory whole_history(const ledger::Book& book, Day today) {
    const Day first = ledger::report::first_day(book, today);
    // The book's one classification, read in place: a copy of the whole history would
    // cost more than the page, which reads only the operations without a second side.
    const ledger::classified::In in = ledger::classified::in_period(book, first, today);
    return {first, ledger::classified::picked(in, [](ledger::OpGroup group, const auto&) {
                return group == ledger::OpGroup::unpaired;
            })};
}

// Having no second side is not enough: an operation whose party is listed in own_parties is left
// out of the groups and of the count.
bool is_unpaired_own(const ledger::Book& book, const ledger::LedgerOp& op) {
    return op.group == ledger::OpGroup::unpaired && !book.own_parties.contains(op.party.view());
}

std::vector<records::TransferGroup> group_transfers(const std::vector<std::pair<GroupKey, PendingGroup>>& groups,
                                                   const ledger::Book& book, bool anonymised) {
    std::vector<records::TransferGroup> out;
    out.reserve(groups.size());
    for (const auto& [key, pending] : groups) {
        // The groups are const, so a copy of the pointer list is sorted; the operations themselves
        // are not copied.
        std::vector<const ledger::LedgerOp*> ops = pending.ops;
        std::sort(ops.begin(), ops.end(), [](const ledger::LedgerOp* a, const ledger::LedgerOp* b) {
            // Newest first, the higher id first within a day. The dates below depend on this: the
            // earliest is at the back, the latest at the front.
            return std::tie(a->date, a->id) > std::tie(b->date, b->id);
        });
        records::TransferGroup group;
        group.account = key.first;
        group.name = account_name(book, key.first);
        group.source = key.second;
        group.bank = pending.bank;
        group.bank_id = pending.bank_id;
        group.count = ops.size();
        group.in_rub = notation::money_text(pending.in_rub);
        group.out_rub = notation::money_text(pending.out_rub);
        // A group without operations keeps its dates as they were created, since front and back
        // need at least one element.
        if (!ops.empty()) {
            group.first = notation::day_text(ops.back()->date);
            group.last = notation::day_text(ops.front()->date);
        }
        group.ops.reserve(ops.size());
        for (const ledger::LedgerOp* op : ops) {
            // The display decides only which text the title is made from; id, day, amount and
            // currency are the same in both.
            group.ops.push_back({op->id, notation::day_text(op->date), notation::money_text(op->amount), op->currency.str(),
                                 title::normalize(anonymised ? op->text.view() : op->description.view(),
                                                  op->kind)});
        }
        out.push_back(std::move(group));
    }
    return out;
}

// One row per account, from its first day to its last covered day. Holes between statements do not
// show in it, so build asks for the gaps separately.
Result<std::vector<CoverageRow>> coverage(store::Connection& db) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::string>(
                           db, "SELECT account, MIN(period_from), MAX(covered_to) FROM statement GROUP BY account")));
    std::vector<CoverageRow> out;
    out.reserve(rows.size());
    for (auto& [account, first, last] : rows) out.push_back({std::move(account), std::move(first), std::move(last)});
    return out;
}

Result<records::Completeness> build(store::Connection& db, const ledger::Book& book, Day today, Display display) {
    // Kept for the whole function, because the groups below store the addresses of its operations.
    const WholeHistory history = whole_history(book, today);
    const Day first = history.first;
    const std::vector<ledger::LedgerOp>& ops = history.unpaired;

    records::Completeness result;
    Decimal in_rub;
    Decimal out_rub;  // positive
    std::set<std::string, std::less<>> missing;
    std::map<GroupKey, PendingGroup> by_key;
    for (const ledger::LedgerOp& op : ops) {
        if (!is_unpaired_own(book, op)) continue;
        // The cleaned text in both modes: the source must not depend on the display.
        const auto guess = guess_source(op.text.view());
        // Without a recognised bank the cleaned title is the source, so transfers with the same
        // title on one account still fall into one group.
        std::string source = guess ? std::string(guess->name) : title::normalize(op.text.view(), op.kind);
        // The first operation of a key creates its group. The map's key order is what later
        // settles groups of equal volume.
        PendingGroup& group = by_key[GroupKey{op.account.str(), std::move(source)}];
        if (guess) {
            group.bank = true;
            // A recognised bank may have an empty id; the group is then marked as a bank but
            // carries no bank_id.
            if (!guess->bank.empty()) group.bank_id = std::string(guess->bank);
        }
        // Both sums are kept positive: -500 roubles adds 500 to the outgoing side. Without a
        // rouble amount the operation enters no sum and its currency is noted as missing, yet it
        // is still listed and counted.
        if (const auto rub = ledger::amount_rub(book, op)) {
            if (rub->sign() > 0) {
                KRV_CHECK(add_to(group.in_rub, *rub));
                KRV_CHECK(add_to(in_rub, *rub));
            } else {
                KRV_CHECK(add_to(group.out_rub, -*rub));
                KRV_CHECK(add_to(out_rub, -*rub));
            }
        } else {
            missing.insert(op.currency.str());
        }
        group.ops.push_back(&op);
        ++result.count;
    }

    // Biggest volume first; equal volumes keep (account, source) order.
    std::vector<std::pair<GroupKey, PendingGroup>> ordered(by_key.begin(), by_key.end());
    // Volumes are worked out before sorting because the addition can fail, and a comparator has no
    // way to return an error.
    std::vector<Decimal> volume;
    volume.reserve(ordered.size());
    for (const auto& [key, group] : ordered) {
        KRV_TRY(Decimal v, group.in_rub.add(group.out_rub));
        volume.push_back(v);
    }
    std::vector<std::size_t> order(ordered.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions, not groups, so that `volume` stays aligned with `ordered`: volumes 10, 30,
    // 30 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return volume[a] > volume[b]; });
    std::vector<std::pair<GroupKey, PendingGroup>> sorted;
    sorted.reserve(order.size());
    // Each position occurs once in `order`, so no group is moved from twice; `ordered` must not be
    // read after this.
    for (std::size_t i : order) sorted.push_back(std::move(ordered[i]));
    result.groups = group_transfers(sorted, book, display == Display::anonymised);

    // Receives all unpaired operations, including those the groups leave out. `missing` goes in as
    // well, so the list of missing rates is written only after this call.
    result.untracked = ledger::unpaired_transfers(book, ops, missing);

    KRV_TRY(const auto rows, coverage(db));
    std::vector<std::pair<Day, Day>> spans;
    spans.reserve(rows.size());
    for (const CoverageRow& row : rows) {
        // A date that cannot be parsed fails the whole page rather than dropping the account.
        KRV_TRY(const Day from, notation::parse_day(row.first));
        KRV_TRY(const Day to, notation::parse_day(row.last));
        spans.emplace_back(from, to);
    }
    // One walk over all statements from the earliest first day to the latest last day;
    // each account keeps the gaps inside its own span, which are exactly those of a walk
    // over that span alone (what lies before or after it is no gap of the account).
    ledger::CoverageGaps gaps;
    // With no statements there is no first span to start from, and the gaps stay empty.
    if (!spans.empty()) {
        Day from = spans.front().first;
        Day to = spans.front().second;
        for (const auto& [f, t] : spans) {
            from = std::min(from, f);
            to = std::max(to, t);
        }
        KRV_TRY(gaps, ledger::report::statement_periods(db, from, to));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = gaps.find(rows[i].account);
        if (found == gaps.end()) continue;
        // The spans were filled in the order of the rows, so one index serves both.
        const auto [span_from, span_to] = spans[i];
        for (const auto& [gap_from, gap_to] : found->second) {
            // Drops gaps that lie wholly outside the account's span: for 10 to 20 March, a gap of
            // 21 to 25 March goes and one of 12 to 14 March stays.
            if (gap_to < span_from || gap_from > span_to) continue;
            result.gaps.push_back({rows[i].account, account_name(book, rows[i].account), notation::day_text(gap_from),
                                   notation::day_text(gap_to)});
        }
    }

    // The dates of these statements go out as the database stores them, without the parsing the
    // spans need.
    KRV_TRY(const auto unchecked,
            (store::query_rows<std::string, std::int64_t, std::string, std::string>(
                db, "SELECT account, id, period_from, covered_to FROM statement WHERE level = 'none' "
                    "ORDER BY account, period_from, id")));
    for (const auto& [account, id, from, to] : unchecked)
        result.unchecked.push_back({account, account_name(book, account), id, from, to});

    result.start = notation::day_text(first);
    result.end = notation::day_text(today);
    result.in_rub = notation::money_text(in_rub);
    result.out_rub = notation::money_text(out_rub);
    result.missing_rates.assign(missing.begin(), missing.end());
    return result;
}

}  // namespace korvelin::view::completeness
