#include "budget/periods.hpp"

#include <algorithm>
#include <utility>

#include "notation/day.hpp"
#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"
#include "records/json.hpp"
#include "store/source.hpp"

namespace korvelin::budget {
namespace {

constexpr std::string_view kSalaryCode = "salary";

// The classified incomes of the whole history, picked by position: a payout is made of
// incomes only, its parts and own transfers paired across any window. Without a
// distributing party every salary income is a payout of one unnamed source.
std::vector<ledger::LedgerOp> incomes(const ledger::Book& book, bool salary_only) {
    const ledger::classified::In whole{nullptr, &book, ledger::classified::history(book)};
    std::vector<ledger::LedgerOp> ops =
        ledger::classified::picked(whole, [&](ledger::OpGroup group, const std::optional<std::string>& code) {
            return group == ledger::OpGroup::income && (!salary_only || code == kSalaryCode);
        });
    if (salary_only)
        for (ledger::LedgerOp& op : ops) op.party = ledger::SharedText();
    return ops;
}

// The periods of today, kept with the book: a write of this program or another drops
// the book, and with it what was read beside it. Kept written too: a repeated ask is
// then only handed the text.
struct KeptPeriods {
    std::vector<records::PayPeriod> periods;
    std::string json;
};

records::PayPeriod to_record(const periods::Period& period) {
    return {.start = notation::day_text(period.start),
            .end = notation::day_text(period.end),
            .source = period.source,
            .nominal = period.nominal ? std::optional(notation::day_text(*period.nominal)) : std::nullopt};
}

Result<std::shared_ptr<const KeptPeriods>> kept_periods(store::Connection& db, const ledger::Book& book, Day today) {
    return book.memo.read_once<KeptPeriods>(notation::day_text(today), [&]() -> Result<KeptPeriods> {
        KRV_TRY(std::vector<store::source::PayoutSource> parties, store::source::distributed_parties(db));
        std::vector<PaySource> sources;
        for (store::source::PayoutSource& party : parties)
            sources.push_back({std::move(party.label), std::move(party.days)});
        const std::vector<ledger::LedgerOp> ops = incomes(book, sources.empty());
        if (sources.empty()) sources.push_back(PaySource{});
        const std::vector<Payout> arrived = payouts::received(ops, sources, *ledger::cancelled(book));
        const std::vector<UpcomingPayDay> expected = payouts::upcoming(sources, arrived, today);
        KeptPeriods out;
        for (const periods::Period& period : periods::build(arrived, expected, today))
            out.periods.push_back(to_record(period));
        out.json = records::to_json(out.periods);
        return out;
    });
}

}  // namespace

Result<records::Written<std::vector<records::PayPeriod>>> pay_periods_written(store::Connection& db,
                                                                              const ledger::Book& book, Day today) {
    KRV_TRY(const auto kept, kept_periods(db, book, today));
    return records::Written<std::vector<records::PayPeriod>>{std::shared_ptr<const std::string>(kept, &kept->json)};
}

Result<std::vector<records::PayPeriod>> pay_periods(store::Connection& db, const ledger::Book& book, Day today) {
    KRV_TRY(const auto kept, kept_periods(db, book, today));
    return kept->periods;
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
