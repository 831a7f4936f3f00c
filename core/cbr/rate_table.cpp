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

Result<CbrRates> load_rates(store::Connection& db) {
    CbrRates rates;
    KRV_TRY(bool exists, table_exists(db, "cbr_rate"));
    if (!exists) return rates;
    KRV_TRY(store::Statement stmt, db.prepare("SELECT currency, day, rate FROM cbr_rate"));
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

}  // namespace korvelin::cbr
