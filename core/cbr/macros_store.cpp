/*
 * Moves the monthly key rate and inflation from the central bank's page into the cbr_macro table
 * and back out. Refreshing downloads the page, parses it and writes the months; reading gives the
 * newest month alone or a map of key rates. Figures are stored as decimal text and parsed again on
 * reading, so both readers must cope with text that does not parse.
 */
#include "cbr/fetch.hpp"
#include "cbr/macros.hpp"
#include "cbr/stored.hpp"
#include "store/sqlite.hpp"

namespace korvelin::cbr::macros {
namespace {

// Months compare as text, which for "YYYY-MM" is also time order: "2024-10" sorts above "2024-09".
// Only the top row is tried: when either number fails to parse, the result is none, not an older
// month.
Result<std::optional<MacroPoint>> read_latest(store::Connection& db) {
    KRV_TRY(store::Statement stmt,
            db.prepare("SELECT month, key_rate, inflation FROM cbr_macro ORDER BY month DESC LIMIT 1"));
    KRV_TRY(bool row, stmt.step());
    if (!row) return std::optional<MacroPoint>{};
    KRV_TRY(std::string month, stmt.get<std::string>(0));
    KRV_TRY(std::string key_rate, stmt.get<std::string>(1));
    KRV_TRY(std::string inflation, stmt.get<std::string>(2));
    auto key = Decimal::parse(key_rate);
    auto infl = Decimal::parse(inflation);
    if (!key || !infl) return std::optional<MacroPoint>{};
    return std::optional<MacroPoint>(MacroPoint{std::move(month), *key, *infl});
}

}  // namespace

Result<std::uint64_t> refresh(store::Connection& db, Day today, const Site& site) {
    KRV_TRY(std::string page, fetch::curl_get(site, table_url(site, today), "Mozilla/5.0"));
    std::vector<MacroPoint> points = parse_table(page);
    KRV_TRY(store::Statement insert,
            db.prepare("INSERT OR REPLACE INTO cbr_macro(month, key_rate, inflation) VALUES (?, ?, ?)"));
    for (const MacroPoint& point : points) {
        // A stepped SQLite statement refuses new bindings until it is reset.
        KRV_CHECK(insert.reset());
        KRV_CHECK(insert.bind_all(point.month, point.key_rate.to_string(), point.inflation.to_string()));
        KRV_CHECK(insert.run());
    }
    return static_cast<std::uint64_t>(points.size());
}

Result<std::optional<MacroPoint>> latest(store::Connection& db) {
    KRV_TRY(bool exists, table_exists(db, "cbr_macro"));
    if (!exists) return std::optional<MacroPoint>{};
    // A failed read becomes none here, while a failure of the table check above is still returned.
    auto point = read_latest(db);
    if (!point) return std::optional<MacroPoint>{};
    return point;
}

Result<std::map<std::string, Decimal>> key_rates(store::Connection& db) {
    std::map<std::string, Decimal> rates;
    KRV_TRY(bool exists, table_exists(db, "cbr_macro"));
    if (!exists) return rates;
    KRV_TRY(store::Statement stmt, db.prepare("SELECT month, key_rate FROM cbr_macro"));
    for (;;) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::string month, stmt.get<std::string>(0));
        KRV_TRY(std::string key_rate, stmt.get<std::string>(1));
        if (auto rate = Decimal::parse(key_rate)) rates.emplace(std::move(month), *rate);
    }
    return rates;
}

}  // namespace korvelin::cbr::macros
