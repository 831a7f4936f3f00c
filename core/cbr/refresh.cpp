/*
 * Finds the foreign currencies the statements use, asks the central bank for each one's recent
 * rates and writes the differences to cbr_rate. The database is read first, then the bank's
 * directory, which turns a currency code into the id the rate request needs. Each answer is
 * downloaded before its write transaction opens, so the write lock is not held across a network
 * call.
 */
#include "cbr/refresh.hpp"

#include <algorithm>
#include <utility>

#include "cbr/fetch.hpp"
#include "cbr/rates.hpp"
#include "notation/day.hpp"
#include "store/sqlite.hpp"

namespace korvelin::cbr {
namespace {

struct StatementCurrency {
    std::string currency;
    std::string first_day;  // MIN(period_from) as stored
};

// MIN compares the days as text, so it finds the earliest one only while they are stored as
// YYYY-MM-DD.
Result<std::vector<StatementCurrency>> statement_currencies(store::Connection& db) {
    KRV_TRY(store::Statement stmt,
            db.prepare("SELECT currency, MIN(period_from) FROM statement WHERE currency <> 'RUB' GROUP BY currency"));
    std::vector<StatementCurrency> out;
    for (;;) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::string currency, stmt.get<std::string>(0));
        KRV_TRY(std::string first_day, stmt.get<std::string>(1));
        out.push_back({std::move(currency), std::move(first_day)});
    }
    return out;
}

// One transaction for the currency; equal rates are left untouched and not counted.
Result<std::uint64_t> store_rates(store::Connection& db, const std::string& currency,
                                  const std::vector<fetch::DailyRate>& rates) {
    // The write lock is taken before the first statement, as every writer here does.
    KRV_TRY(store::Transaction tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_TRY(store::Statement upsert,
            db.prepare("INSERT INTO cbr_rate(currency, day, rate) VALUES (?, ?, ?) "
                       "ON CONFLICT(currency, day) DO UPDATE SET rate = excluded.rate WHERE rate <> excluded.rate"));
    std::uint64_t changed = 0;
    for (const fetch::DailyRate& rate : rates) {
        KRV_CHECK(upsert.reset());
        // Normalised so that one value has one spelling: the upsert compares with the stored rate,
        // and 90.50 against 90.5 should not count as a correction.
        KRV_CHECK(upsert.bind_all(currency, notation::day_text(rate.day), rate.rate.normalize().to_string()));
        KRV_CHECK(upsert.run());
        // One for a row inserted or corrected, zero when the upsert's WHERE skipped an equal rate.
        changed += static_cast<std::uint64_t>(db.changes());
    }
    KRV_CHECK(tx.commit());
    return changed;
}

}  // namespace

Result<std::vector<RateRefresh>> refresh_rates(store::Connection& db, Day today, const Site& site) {
    std::vector<RateRefresh> out;
    KRV_TRY(std::vector<StatementCurrency> currencies, statement_currencies(db));
    if (currencies.empty()) return out;
    KRV_TRY(CbrRates stored, load_rates(db));
    KRV_TRY(std::vector<fetch::CurrencyId> directory, fetch::currency_ids(site));

    for (const StatementCurrency& row : currencies) {
        auto id = std::find_if(directory.begin(), directory.end(),
                               [&](const fetch::CurrencyId& item) { return item.code == row.currency; });
        if (id == directory.end()) return fail("у ЦБ нет курса " + row.currency);

        std::optional<Day> last_stored;
        if (auto days = stored.find(row.currency); days != stored.end() && !days->second.empty())
            last_stored = days->second.rbegin()->first;
        Day first{};
        if (last_stored) {
            // The last stored week is asked for again, which picks up corrected rates: with
            // 2024-03-15 stored last and today 2024-03-20, the request runs from 2024-03-08 to
            // 2024-03-21.
            first = day::add_days(*last_stored, -7);
        } else {
            KRV_TRY(Day statements_from, notation::parse_day(row.first_day));
            // rate_on takes the latest rate on or before a day, so a first statement day without a
            // rate of its own needs an earlier one.
            first = day::add_days(statements_from, -7);
        }
        KRV_TRY(std::vector<fetch::DailyRate> rates,
                fetch::fetch_dynamic(site, id->id, first, day::add_days(today, 1)));
        KRV_TRY(std::uint64_t changed, store_rates(db, row.currency, rates));
        // After an empty answer the day stays the last stored one, or none for a currency that had
        // no rates.
        out.push_back({row.currency, changed, rates.empty() ? last_stored : std::optional<Day>(rates.back().day)});
    }
    return out;
}

}  // namespace korvelin::cbr
