/*
 * Joins two scopes in one overview: balances, rates and capital as of `today`, and category sums,
 * gaps and unpaired transfers of the period from `start` to `end`. build takes the day's rates
 * once and hands the same map to the account list, the missing-rate check and the rate texts, so
 * they agree. sum_accounts folds the account rows into the capital before those rows move into the
 * result. The period's report then feeds the totals and the merged category lists. Warnings gather
 * in the result in the order the steps run, and anonymising comes last.
 */
#include "view/overview.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "cbr/rates.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/report.hpp"
#include "store/proposal.hpp"
#include "view/accounts.hpp"
#include "view/overview_blocks.hpp"
#include "view/overview_warnings.hpp"

namespace korvelin::view::overview {
namespace {

using CurrencySums = std::vector<std::pair<std::string, Decimal>>;

// `complete` turns false when an account in use has no balance or a balance has no rouble value;
// `rub` then holds just the part that could be valued. With no accounts it is zero and complete.
struct Capital {
    Decimal rub;
    bool complete = true;
    CurrencySums by_currency;  // in order of first appearance, then RUB moved first
};

// The rows' shown (two-place) values summed, so the totals agree with what is shown.
Result<Capital> sum_accounts(const accounts::Listed& listed, std::vector<records::OverviewWarning>& warnings) {
    Capital capital;
    // `rows` and `money` run in parallel: the same index is the same account, so neither may be
    // sorted or filtered alone before this loop.
    for (std::size_t i = 0; i < listed.rows.size(); ++i) {
        const records::AccountRow& row = listed.rows[i];
        const accounts::RowMoney& money = listed.money[i];
        if (!money.balance) {
            // An archived account without a balance is passed over in silence, while one in use
            // warns and marks the capital incomplete. An archived account that has a balance is
            // still added below.
            if (row.archived) continue;
            warnings.push_back(warnings::no_balance(row));
            capital.complete = false;
            continue;
        }
        auto sum = std::find_if(capital.by_currency.begin(), capital.by_currency.end(),
                                [&](const auto& entry) { return entry.first == row.currency; });
        if (sum == capital.by_currency.end()) {
            capital.by_currency.emplace_back(row.currency, Decimal{});
            // emplace_back may move the vector's storage and invalidates the old end iterator, so
            // the iterator is taken anew.
            sum = std::prev(capital.by_currency.end());
        }
        KRV_TRY(sum->second, sum->second.add(*money.balance));
        // A balance without a rouble value has already been added under its own currency; only the
        // rouble total goes without it.
        if (money.balance_rub) {
            KRV_TRY(capital.rub, capital.rub.add(*money.balance_rub));
        } else {
            capital.complete = false;
        }
    }
    // The comparison holds only for RUB against another currency, so the others count as equal and
    // keep their order: USD, RUB, EUR becomes RUB, USD, EUR.
    std::stable_sort(capital.by_currency.begin(), capital.by_currency.end(),
                     [](const auto& a, const auto& b) { return a.first == "RUB" && b.first != "RUB"; });
    return capital;
}

// The earliest of the days whose rates the map holds; the rouble has none.
std::optional<Day> rates_day(const ledger::Book& book, const DayRates& rates, Day today) {
    std::optional<Day> earliest;
    for (const auto& [currency, rate] : rates) {
        // The map holds the rates without their days, so each day comes from a second lookup. With
        // USD found for the 5th and EUR for the 3rd the answer is the 3rd; with no dated rate it
        // is none.
        auto found = cbr::rate_on(book.rates, currency, today);
        if (!found || !found->day) continue;
        if (!earliest || *found->day < *earliest) earliest = found->day;
    }
    return earliest;
}

// Gives a reference into `section`, which must outlive its use. The return after the switch serves
// a value outside the enumerators.
const ledger::CategorySums& section_list(const ledger::CurrencyReport& section, CategoryList which) {
    switch (which) {
        case CategoryList::income: return section.income_rub;
        case CategoryList::spending: return section.spending_rub;
        case CategoryList::outside: return section.outside_rub;
    }
    return section.income_rub;
}

// Adds the signed amounts as Decimals and makes the text once at the end, so the total does not
// depend on how the separate rows are shown.
Result<std::string> list_total(const ledger::PeriodReport& report, CategoryList which) {
    Decimal total;
    for (const ledger::CurrencyReport& section : report.currencies)
        for (const auto& [name, amount] : section_list(section, which)) {
            KRV_TRY(total, total.add(amount));
        }
    return notation::money_text(total);
}

}  // namespace

Result<std::vector<records::CategorySum>> merge_categories(const ledger::Book& book,
                                                           const ledger::PeriodReport& report, CategoryList which) {
    // One operation with `category_party` set is enough to mark its category's whole row, even if
    // others in that category lack it.
    std::set<std::string, std::less<>> party_named;
    for (const ledger::LedgerOp& op : report.ops)
        if (op.category_party) party_named.insert(op.category.str());

    ledger::CategorySums merged;
    for (const ledger::CurrencyReport& section : report.currencies)
        for (const auto& [name, amount] : section_list(section, which))
            KRV_CHECK(ledger::report::add_amount(merged, name, amount));
    // Sorted while the sums are still Decimals, before category_sum makes them text. 300, -500,
    // -300 becomes -500, 300, -300: the sign is ignored and the tie keeps its merged order.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return a.second.abs() > b.second.abs(); });

    std::vector<records::CategorySum> rows;
    rows.reserve(merged.size());
    for (const auto& entry : merged) rows.push_back(category_sum(book.categories, party_named, entry));
    return rows;
}

Result<records::Overview> build(store::Connection& db, const ledger::Book& book, Day today, Day start, Day end,
                                Display display) {
    records::Overview out;
    out.today = notation::day_text(today);
    const DayRates rates = day_rates(book, today);
    KRV_TRY(accounts::Listed listed, accounts::list_with_money(db, book, today, rates));
    std::vector<records::OverviewWarning>& warnings = out.warnings;

    // Has to come before the rows are moved out of `listed`, since it reads them side by side with
    // `listed.money`.
    KRV_TRY(Capital capital, sum_accounts(listed, warnings));
    out.accounts = std::move(listed.rows);
    // The page draws the period's statements; a wider range is asked for (`statements`).
    for (records::AccountRow& row : out.accounts) row.statements = accounts::reaching(row.statements, start, end);
    // Runs once the statements are cut to the period, so the check gets the rows as the page shows
    // them. Archived accounts raise neither this warning nor the stale one.
    for (const records::AccountRow& row : out.accounts)
        if (row.has_snapshot && !row.archived) KRV_CHECK(warnings::snapshot(db, book, row, start, end, warnings));
    for (const records::AccountRow& row : out.accounts)
        if (row.stale && !row.archived) {
            KRV_TRY(auto warning, warnings::stale(row));
            warnings.push_back(std::move(warning));
        }
    // Only currencies that entered the capital are asked about, so one without any balance raises
    // no missing-rate warning here.
    std::vector<std::string> missing;
    for (const auto& [currency, sum] : capital.by_currency)
        if (!rates.contains(currency)) missing.push_back(currency);
    warnings::no_rate(missing, warnings);

    KRV_TRY(ledger::PeriodReport report, ledger::report::build(db, book, start, end));
    warnings::gaps(report.gaps, book, out.accounts, warnings);
    KRV_TRY(auto labels, account_labels(db));
    for (const std::string& label : labels) warnings.push_back(warnings::label_conflict(label));
    KRV_TRY(std::int64_t pending, store::proposal::pending_count(db));
    if (pending > 0) warnings.push_back(warnings::proposals(pending));

    const std::uint64_t unmatched = unpaired_in(book, report.ops);
    // The whole history is counted only when the period itself has an unpaired transfer. With 2 in
    // the period and 7 in the history, the warning gets both numbers and `unmatched_total` carries
    // the 7 with the day it counts from.
    if (unmatched > 0) {
        const UnpairedTotal total = unpaired_count(book, today);
        warnings.push_back(warnings::unmatched(unmatched, total));
        out.unmatched_total = records::UnmatchedTotal{total.count, notation::day_text(total.since)};
    }

    out.rates = rates_text(rates);
    if (auto day = rates_day(book, rates, today)) out.rates_day = notation::day_text(*day);
    out.capital_rub = notation::money_text(capital.rub);
    out.capital_complete = capital.complete;
    for (const auto& sum : capital.by_currency) out.by_currency.push_back(currency_total(rates, sum));

    records::PeriodSummary& period = out.period;
    period.start = notation::day_text(start);
    period.end = notation::day_text(end);
    KRV_TRY(period.income_rub, list_total(report, CategoryList::income));
    KRV_TRY(period.spending_rub, list_total(report, CategoryList::spending));
    KRV_TRY(period.outside_rub, list_total(report, CategoryList::outside));
    KRV_TRY(period.income, merge_categories(book, report, CategoryList::income));
    KRV_TRY(period.spending, merge_categories(book, report, CategoryList::spending));
    KRV_TRY(period.outside, merge_categories(book, report, CategoryList::outside));
    period.unmatched = unmatched;
    period.untracked = ledger::unpaired_transfers(book, report.ops);
    // Left to the end because the steps above match accounts, parties and categories by their real
    // names, and by now `out` holds all its texts, warnings included.
    if (display == Display::anonymised) return anonymize(std::move(out));
    return out;
}

}  // namespace korvelin::view::overview
