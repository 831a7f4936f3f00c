#include "cbr/fetch.hpp"
#include "cbr/rates.hpp"
#include "cbr/stored.hpp"
#include "notation/day.hpp"
#include "store/sqlite.hpp"

namespace korvelin::cbr {

Result<bool> table_exists(store::Connection& db, std::string_view table) {
    KRV_TRY(store::Statement stmt,
            db.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)"));
    KRV_CHECK(stmt.bind(1, table));
    KRV_TRY(bool row, stmt.step());
    if (!row) return false;
    return stmt.get<bool>(0);
}

namespace {

Result<CbrRates> rates_of(store::Statement& stmt) {
    CbrRates rates;
    // Rows of one currency come together and mostly by day: the last currency's days
    // serve without a look-up, and a day after the last goes in at the end.
    std::map<Day, Decimal>* days = nullptr;
    std::string_view days_currency;
    for (;;) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::string_view currency, stmt.get<std::string_view>(0));
        KRV_TRY(std::string_view day_text, stmt.get<std::string_view>(1));
        KRV_TRY(std::string_view rate_text, stmt.get<std::string_view>(2));
        auto rate = fetch::parse_decimal(rate_text);
        if (!rate) return fail("курс ЦБ " + std::string(currency) + " " + std::string(day_text) + ": " + rate.error());
        KRV_TRY(Day day, notation::parse_day(day_text));
        if (!days || currency != days_currency) {
            auto [at, added] = rates.try_emplace(std::string(currency));
            days = &at->second;
            days_currency = at->first;
        }
        const bool last = days->empty() || days->rbegin()->first < day;
        days->insert_or_assign(last ? days->end() : days->lower_bound(day), day, *rate);
    }
    return rates;
}

}  // namespace

Result<CbrRates> load_rates(store::Connection& db) {
    KRV_TRY(bool exists, table_exists(db, "cbr_rate"));
    if (!exists) return CbrRates{};
    KRV_TRY(store::Statement stmt, db.prepare("SELECT currency, day, rate FROM cbr_rate"));
    return rates_of(stmt);
}

Result<CbrRates> load_rates_since(store::Connection& db, Day since) {
    KRV_TRY(bool exists, table_exists(db, "cbr_rate"));
    if (!exists) return CbrRates{};
    // Each currency's rows in day order: its last before `since` (SQLite takes the bare
    // columns of the row with the largest day), then those from it on.
    KRV_TRY(store::Statement stmt,
            db.prepare("SELECT currency, day, rate FROM ("
                       "SELECT currency, MAX(day) AS day, rate FROM cbr_rate WHERE day < ?1 GROUP BY currency "
                       "UNION ALL SELECT currency, day, rate FROM cbr_rate WHERE day >= ?1) ORDER BY currency, day"));
    KRV_CHECK(stmt.bind(1, notation::day_text(since)));
    return rates_of(stmt);
}

}  // namespace korvelin::cbr
