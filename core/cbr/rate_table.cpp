#include "cbr/fetch.hpp"
#include "cbr/rates.hpp"
#include "cbr/stored.hpp"
#include "fmt/day.hpp"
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
    for (;;) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::string currency, stmt.get<std::string>(0));
        KRV_TRY(std::string day_text, stmt.get<std::string>(1));
        KRV_TRY(std::string rate_text, stmt.get<std::string>(2));
        auto rate = fetch::parse_decimal(rate_text);
        if (!rate) return fail("курс ЦБ " + currency + " " + day_text + ": " + rate.error());
        KRV_TRY(Day day, fmt::parse_day(day_text));
        rates[currency][day] = *rate;
    }
    return rates;
}

}  // namespace korvelin::cbr
