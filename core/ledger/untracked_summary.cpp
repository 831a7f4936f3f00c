/*
 * Sums, in roubles, the unpaired operations whose party is one of the book's own parties. One pass
 * collects a count and the incoming and outgoing sums under each party label; a second adds up the
 * totals and makes the rows to sort, and the summary is then written out as text. Currencies of
 * amounts that could not be added go into the caller's set.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "notation/money.hpp"
#include "ledger/report.hpp"

namespace korvelin::ledger {
namespace {

struct Running {
    std::uint64_t count = 0;
    Decimal in;
    Decimal out;  // positive
};

// The value added to `sum`; false when the sum would overflow, which leaves it as it was.
bool add_to(Decimal& sum, const Decimal& value) {
    auto next = sum.add(value);
    if (!next) return false;
    sum = *next;
    return true;
}

}  // namespace

UntrackedSummary unpaired_transfers(const Book& book, const std::vector<LedgerOp>& ops,
                                    const RateOverrides& overrides) {
    // Filled by the call below and then dropped, for callers that do not ask which rates are
    // missing.
    std::set<std::string, std::less<>> ignored;
    return unpaired_transfers(book, ops, ignored, overrides);
}

UntrackedSummary unpaired_transfers(const Book& book, const std::vector<LedgerOp>& ops,
                                    std::set<std::string, std::less<>>& missing_rates,
                                    const RateOverrides& overrides) {
    std::map<std::string, Running, std::less<>> by_label;
    for (const LedgerOp& op : ops) {
        if (op.group != OpGroup::unpaired || !book.own_parties.contains(op.party.view())) continue;
        Running& running = by_label[op.party.str()];
        // Counted before the conversion: of three operations, one without a rate, the count is 3
        // and the sums cover two.
        ++running.count;
        const auto rub = amount_rub(book, op, overrides);
        // Outgoing amounts are negated so that `out` grows upwards; a zero amount lands there and
        // changes nothing.
        const bool added = rub && (rub->sign() > 0 ? add_to(running.in, *rub) : add_to(running.out, -*rub));
        // The set is added to and not cleared, so one set can gather currencies over several
        // calls.
        if (!added) missing_rates.insert(op.currency.str());
    }

    // Points into by_label, which is not changed once the rows are being built.
    struct Row {
        const std::string* label;
        const Running* running;
        Decimal in_and_out;
    };
    Running total;
    std::vector<Row> rows;
    for (const auto& [label, running] : by_label) {
        total.count += running.count;
        add_to(total.in, running.in);
        add_to(total.out, running.out);
        Row row{&label, &running, running.in};
        add_to(row.in_and_out, running.out);
        rows.push_back(row);
    }
    // Largest in + out first; equal totals keep the label order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.in_and_out > b.in_and_out; });

    UntrackedSummary summary;
    summary.count = total.count;
    summary.in_rub = notation::money_text(total.in);
    summary.out_rub = notation::money_text(total.out);
    for (const Row& row : rows) {
        // The look-up is not tested for a miss because a label enters by_label only after
        // own_parties was found to contain it.
        summary.accounts.push_back({*row.label, book.own_parties.find(*row.label)->second, row.running->count,
                                    notation::money_text(row.running->in), notation::money_text(row.running->out)});
    }
    return summary;
}

}  // namespace korvelin::ledger
