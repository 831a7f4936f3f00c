/*
 * Builds a period's report in one walk over its classified operations, adding each to the record
 * of its currency and then, by group, to category sums, conversions or unmatched transfers.
 * Afterwards it looks up a rate per currency as of the end day and adds the statement gaps.
 * Currencies without a rate collect in one set during both steps. whole_history runs the same
 * build from the book's first day through the book's memo.
 */
#include "ledger/report.hpp"

#include <algorithm>
#include <unordered_set>

#include "cbr/rates.hpp"
#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"

namespace korvelin::ledger::report {
namespace {

Status add_to(Decimal& sum, const Decimal& value) {
    KRV_TRY(sum, sum.add(value));
    return {};
}

// The reference holds only until the next record is added, since the vector may move its elements;
// build asks for it anew for each operation.
CurrencyReport& currency_record(std::vector<CurrencyReport>& records, std::string_view currency) {
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const CurrencyReport& r) { return r.currency == currency; });
    if (found != records.end()) return *found;
    CurrencyReport& added = records.emplace_back();
    added.currency = std::string(currency);
    return added;
}

// Adds one categorised operation to its list in the currency and, when it has a
// rouble value, to the rouble list; `sign` is -1 for spending, which counts positive.
Status add_categorised(const Book& book, const LedgerOp& op, int sign, CategorySums& list, CategorySums& list_rub,
                       std::set<std::string, std::less<>>& missing_rates, const RateOverrides& overrides) {
    // A spending of −250 adds 250 to its category, and a +40 in the spending group then lowers it
    // to 210.
    const Decimal amount = sign < 0 ? -op.amount : op.amount;
    KRV_CHECK(add_amount(list, op.category, amount));
    const auto rub = amount_rub(book, op, overrides);
    if (!rub) {
        // The amount is already in the currency's own list; only the rouble list goes without it,
        // so rouble sums can be partial while the currency is named here.
        missing_rates.insert(op.currency.str());
        return {};
    }
    return add_amount(list_rub, op.category, sign < 0 ? -*rub : *rub);
}

}  // namespace

// Categories keep the order in which they were first met; the first value is stored as it is and
// only later ones are added.
Status add_amount(CategorySums& list, std::string_view name, const Decimal& value) {
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
    if (found == list.end()) {
        list.emplace_back(std::string(name), value);
        return {};
    }
    return add_to(found->second, value);
}

Result<PeriodReport> build(store::Connection& db, const Book& book, Day start, Day end,
                           const RateOverrides& overrides) {
    PeriodReport report;
    report.start = start;
    report.end = end;
    report.ops = classified::window(book, start, end);

    std::unordered_set<std::int64_t> ids;
    ids.reserve(report.ops.size());
    for (const LedgerOp& op : report.ops) ids.insert(op.id);
    // A partner may lie outside the period. If a transfer leaves on the last day and arrives the
    // day after, its id is not in `ids`, and the leaving side counts as unmatched in this report.
    auto partner_inside = [&](const LedgerOp& op) { return op.pair && ids.contains(*op.pair); };

    report.cancelled = ledger::cancelled(book);
    // Refers into report.cancelled, which must not be replaced while the walk below uses it.
    const CancelSet& cancelled_ids = *report.cancelled;
    // A charge and its cancellation count in no category, as in the feed's totals.
    auto categorised = [&](const LedgerOp& op) {
        return cancelled_ids.empty() || !cancelled_ids.contains(op.id);
    };

    std::set<std::string, std::less<>> missing_rates;
    for (const LedgerOp& op : report.ops) {
        // Made before internal operations are skipped, so a currency with nothing else still gets
        // a record with zero sums and a rate lookup.
        CurrencyReport& record = currency_record(report.currencies, op.currency);
        if (op.group == OpGroup::internal) continue;
        KRV_CHECK(add_to(record.net, op.amount));
        KRV_CHECK(add_to(report.accounts[{op.account.str(), op.currency.str()}], op.amount));
        switch (op.group) {
            case OpGroup::spending:
                // Only the category sums leave a cancelled operation out; it was already added to
                // the net and account sums above.
                if (!categorised(op)) break;
                KRV_CHECK(add_categorised(book, op, -1, record.spending, record.spending_rub, missing_rates, overrides));
                break;
            case OpGroup::income:
                if (!categorised(op)) break;
                KRV_CHECK(add_categorised(book, op, 1, record.income, record.income_rub, missing_rates, overrides));
                break;
            case OpGroup::outside:
                if (!categorised(op)) break;
                KRV_CHECK(add_categorised(book, op, 1, record.outside, record.outside_rub, missing_rates, overrides));
                break;
            case OpGroup::transfer:
                if (partner_inside(op)) break;
                KRV_CHECK(add_to(record.unmatched, op.amount));
                report.unmatched.push_back(op);
                break;
            case OpGroup::unpaired:
                KRV_CHECK(add_to(record.unmatched, op.amount));
                report.unmatched.push_back(op);
                break;
            // Each leg counts in its own currency with its own sign, so the two sides do not
            // cancel out here.
            case OpGroup::conversion: KRV_CHECK(add_to(record.conversions, op.amount)); break;
            // Internal operations were skipped above and do not get here; those of group `none`
            // count only in the net and account sums.
            case OpGroup::internal:
            case OpGroup::none: break;
        }
    }

    for (const CurrencyReport& record : report.currencies) {
        // A given rate goes before the book's, except for the rouble, whose entry in the overrides
        // is ignored.
        if (const auto given = overrides.find(record.currency); given != overrides.end() && record.currency != "RUB") {
            report.rates.emplace(record.currency, given->second);
        } else if (const auto rate = cbr::rate_on(book.rates, record.currency, end)) {
            report.rates.emplace(record.currency, rate->rate);
        } else {
            missing_rates.insert(record.currency);
        }
    }

    KRV_TRY(report.gaps, statement_periods(db, book, start, end));
    // Coming from a set, the names are sorted and each appears once, even when both steps missed
    // the same rate.
    report.missing_rates.assign(missing_rates.begin(), missing_rates.end());
    return report;
}

Day first_day(const Book& book, Day today) {
    // The empty book has to return first because the extent is dereferenced below without a check.
    if (book.ops.empty()) return today;
    // The book is in booking order; the operation's own date can be earlier.
    return book::extent(book)->first;
}

Result<std::shared_ptr<const PeriodReport>> whole_history(store::Connection& db, const Book& book, Day today) {
    const Day first = first_day(book, today);
    // The builder captures its surroundings by reference, so it may run only during this call.
    // Only the two days are passed beside it, and build gets no overrides here.
    return book.memo.history(first, today, [&]() -> Result<std::shared_ptr<const PeriodReport>> {
        KRV_TRY(PeriodReport report, build(db, book, first, today));
        return std::make_shared<const PeriodReport>(std::move(report));
    });
}

}  // namespace korvelin::ledger::report
