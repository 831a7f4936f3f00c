#include "budget/periods.hpp"

#include <algorithm>
#include <utility>

#include "notation/day.hpp"
#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"
#include "store/source.hpp"

namespace korvelin::budget {
namespace {

constexpr std::string_view kSalaryCode = "salary";

// Without a distributing party every salary income is a payout of one unnamed source.
void keep_salary_unnamed(std::vector<ledger::LedgerOp>& ops) {
    std::erase_if(ops, [](const ledger::LedgerOp& op) {
        return op.group != ledger::OpGroup::income || op.category_code != kSalaryCode;
    });
    for (ledger::LedgerOp& op : ops) op.party = ledger::SharedText();
}

records::PayPeriod to_record(const periods::Period& period) {
    return {.start = notation::day_text(period.start),
            .end = notation::day_text(period.end),
            .source = period.source,
            .nominal = period.nominal ? std::optional(notation::day_text(*period.nominal)) : std::nullopt};
}

}  // namespace

Result<std::vector<records::PayPeriod>> pay_periods(store::Connection& db, const ledger::Book& book, Day today) {
    KRV_TRY(std::vector<store::source::PayoutSource> parties, store::source::distributed_parties(db));
    std::vector<PaySource> sources;
    for (store::source::PayoutSource& party : parties)
        sources.push_back({std::move(party.label), std::move(party.days)});

    // The whole history: a payout's parts and own transfers are paired across any window.
    const std::shared_ptr<const ledger::ClassifiedHistory> classified = ledger::classified::history(book);
    const std::vector<ledger::LedgerOp>* ops = &classified->listed(book);
    std::vector<ledger::LedgerOp> salary_only;
    if (sources.empty()) {
        salary_only = *ops;
        keep_salary_unnamed(salary_only);
        ops = &salary_only;
        sources.push_back(PaySource{});
    }
    const std::vector<Payout> arrived = payouts::received(*ops, sources, *ledger::cancelled(book));
    const std::vector<UpcomingPayDay> expected = payouts::upcoming(sources, arrived, today);
    std::vector<records::PayPeriod> out;
    for (const periods::Period& period : periods::build(arrived, expected, today)) out.push_back(to_record(period));
    return out;
}

namespace periods {

std::vector<Period> build(const std::vector<Payout>& received, const std::vector<UpcomingPayDay>& upcoming, Day today) {
    std::vector<Period> list;
    for (const Payout& payout : received) {
        if (payout.first > today) continue;
        if (!list.empty() && payout.first == list.back().start) continue;
        if (!list.empty()) list.back().end = day::add_days(payout.first, -1);
        list.push_back({payout.party, payout.first, today, payout.nominal});
    }
    if (!list.empty() && !upcoming.empty()) {
        const Day before_next = day::add_days(payouts::shift_weekend(upcoming.front().date), -1);
        list.back().end = std::max(before_next, today);
    }
    return list;
}

}  // namespace periods
}  // namespace korvelin::budget
