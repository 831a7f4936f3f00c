/*
 * Values all accounts in roubles on a series of sampled days. The accounts are loaded once with
 * their mismatches and balance histories, then each day is computed from them in memory. Holdings
 * are the exception: they are read from the database when an account first has both a balance and
 * a rate, and kept in the account for later days, which is why the accounts are passed by mutable
 * reference.
 */
#include "view/capital.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "cbr/rates.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/snapshots.hpp"
#include "store/invest_history.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

namespace korvelin::view::capital {
namespace {

// Each account's rows are read once for the whole series: a query per account and
// day would run thousands of statements over a year.
struct Account {
    std::string folder;
    std::string currency;
    std::string name;
    std::vector<ledger::SnapshotMismatch> mismatches;
    ledger::balance::History history;
    std::optional<store::invest_history::Holdings> holdings;  // read on the first valued day
};

// Grouping gives one entry per account; should its statements differ in currency, MAX picks the
// one that sorts last.
Result<std::vector<Account>> load_accounts(store::Connection& db, const ledger::Book& book) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string>(
                           db, "SELECT account, MAX(currency) FROM statement GROUP BY account ORDER BY account")));
    std::vector<Account> accounts;
    accounts.reserve(rows.size());
    for (auto& [folder, currency] : rows) {
        Account a;
        const auto named = book.account_names.find(folder);
        // Falls back to the folder, and so has to run before the folder is moved from below.
        a.name = named != book.account_names.end() ? named->second : folder;
        a.folder = std::move(folder);
        a.currency = std::move(currency);
        accounts.push_back(std::move(a));
    }
    for (Account& a : accounts) {
        KRV_TRY(a.mismatches, ledger::snapshots::mismatches(db, book, a.folder));
    }
    return accounts;
}

// Both ends are excluded: for an uncovered mismatch from 1 to 5 March, only 2 to 4 March are
// uncertain.
bool inside_uncovered(const Account& a, Day day) {
    return std::any_of(a.mismatches.begin(), a.mismatches.end(), [&](const ledger::SnapshotMismatch& m) {
        return !m.covered && m.from < day && day < m.to;
    });
}

// A new currency is appended, so the sums keep the order in which currencies first appear.
Status add_to(std::vector<CurrencySum>& sums, const std::string& currency, const Decimal& value, const Decimal& rub) {
    auto found = std::find_if(sums.begin(), sums.end(), [&](const CurrencySum& s) { return s.currency == currency; });
    if (found == sums.end()) {
        sums.push_back(CurrencySum{currency, value, rub});
        return {};
    }
    KRV_TRY(found->amount, found->amount.add(value));
    KRV_TRY(found->rub, found->rub.add(rub));
    return {};
}

Result<records::CapitalDay> capital_on(store::Connection& db, const ledger::Book& book, std::vector<Account>& accounts,
                                       Day day) {
    Decimal total;
    records::CapitalDay out;
    std::vector<CurrencySum> sums;
    for (Account& a : accounts) {
        KRV_TRY(ledger::balance::Balance balance, ledger::balance::history_at(a.history, day));
        const auto rate = cbr::rate_on(book.rates, a.currency, day);
        // Without a balance or a rate the account is named as missing and adds nothing to the
        // total, so the day's sum is then a partial one.
        if (!balance || !rate) {
            out.missing.push_back(a.name);
            continue;
        }
        if (!a.holdings) {
            KRV_TRY(a.holdings, store::invest_history::load_holdings(db, a.folder));
        }
        KRV_TRY(auto securities, store::invest_history::value_on(*a.holdings, day));
        // No securities value counts as zero. Cash and securities are added in the account's
        // currency and converted together: 100 plus 50 at a rate of 90 gives 13500 roubles.
        KRV_TRY(Decimal value, balance->add(securities.value_or(Decimal())));
        KRV_TRY(Decimal rub, value.mul(rate->rate));
        KRV_TRY(total, total.add(rub));
        KRV_CHECK(add_to(sums, a.currency, value, rub));
    }
    // Roubles come first; the stable partition leaves the other currencies in order of first
    // appearance.
    std::stable_partition(sums.begin(), sums.end(), [](const CurrencySum& s) { return s.currency == "RUB"; });
    out.day = notation::day_text(day);
    out.rub = notation::money_text(total);
    // Looks at every account, those listed as missing included.
    out.unknown = std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) { return inside_uncovered(a, day); });
    out.by_currency = currency_total(sums);
    return out;
}

}  // namespace

std::vector<Day> sample_days(Day from, Day to) {
    std::vector<Day> days;
    const long long n = day::days_between(from, to);
    if (n < 0) return days;
    // The step grows by one day with every 150 days of range: 149 days give step 1, 299 give step
    // 2 and 365 give step 3. At 299 the loop yields 150 days and the closing `to` makes 151, the
    // most there can be.
    const long long step = std::max<long long>(1, (n + 150) / 150);
    // Stops short of `to`, which is added once afterwards; when both ends are the same day the
    // loop adds nothing and the series is that single day.
    for (Day d = from; d < to; d = day::add_days(d, step)) days.push_back(d);
    days.push_back(to);
    return days;
}

std::vector<records::CurrencyTotal> currency_total(const std::vector<CurrencySum>& sums) {
    std::vector<records::CurrencyTotal> out;
    out.reserve(sums.size());
    for (const CurrencySum& s : sums) out.push_back({s.currency, notation::money_text(s.amount), notation::money_text(s.rub)});
    return out;
}

Result<std::vector<records::CapitalDay>> history(store::Connection& db, const ledger::Book& book, Day from, Day to) {
    KRV_TRY(auto accounts, load_accounts(db, book));
    std::vector<records::CapitalDay> series;
    const auto days = sample_days(from, to);
    // A reversed period ends here, before any balance history is read.
    if (days.empty()) return series;
    for (Account& a : accounts) {
        KRV_TRY(a.history, ledger::balance::load_history(db, book, a.folder));
    }
    series.reserve(days.size());
    for (const Day d : days) {
        KRV_TRY(auto point, capital_on(db, book, accounts, d));
        series.push_back(std::move(point));
    }
    return series;
}

}  // namespace korvelin::view::capital
