#include "store/invest_bonds.hpp"

#include <string>
#include <tuple>

#include "fmt/day.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::invest_bonds {

namespace text = invest_text;

Status save_bond(Connection& db, const BondInfo& bond, const std::vector<BondCoupon>& coupons,
                 const std::vector<BondEvent>& events) {
    return under_write_lock(db, [&]() -> Status {
        KRV_CHECK(db.execute(
            "INSERT OR REPLACE INTO invest_bond(uid, coupons_per_year, floating, amortization, perpetual, "
            "subordinated, call_date, risk, sector, rating, qualified, nominal, maturity) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            bond.uid, bond.coupons_per_year, bond.floating, bond.amortization, bond.perpetual, bond.subordinated,
            text::day(bond.call_date), bond.risk, bond.sector, bond.rating, bond.qualified, text::decimal(bond.nominal),
            text::day(bond.maturity)));

        KRV_CHECK(db.execute("DELETE FROM invest_coupon WHERE instrument = ?", bond.uid));
        KRV_TRY(Statement coupon,
                db.prepare("INSERT OR REPLACE INTO invest_coupon(instrument, number, day, pay, currency, kind, period) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const BondCoupon& c : coupons) {
            KRV_CHECK(coupon.bind_all(c.instrument, c.number, fmt::day_text(c.day), text::decimal(c.pay), c.currency,
                                      c.kind, c.period));
            KRV_CHECK(coupon.run());
            KRV_CHECK(coupon.reset());
        }

        KRV_CHECK(db.execute("DELETE FROM invest_event WHERE instrument = ?", bond.uid));
        KRV_TRY(Statement event,
                db.prepare("INSERT OR REPLACE INTO invest_event(instrument, kind, number, day, pay, value, note) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const BondEvent& e : events) {
            KRV_CHECK(event.bind_all(e.instrument, e.kind, e.number, fmt::day_text(e.day), text::decimal(e.pay),
                                     text::decimal(e.value), e.note));
            KRV_CHECK(event.run());
            KRV_CHECK(event.reset());
        }
        return {};
    });
}

Result<std::optional<BondInfo>> load_bond(Connection& db, std::string_view uid) {
    KRV_TRY(auto rows,
            (query_rows<std::int64_t, bool, bool, bool, bool, std::optional<std::string>, std::string, std::string,
                        std::string, bool, std::optional<std::string>, std::optional<std::string>>(
                db,
                "SELECT coupons_per_year, floating, amortization, perpetual, subordinated, call_date, risk, sector, "
                "rating, qualified, nominal, maturity FROM invest_bond WHERE uid = ?",
                uid)));
    if (rows.empty()) return std::optional<BondInfo>();
    auto& [per_year, floating, amortization, perpetual, subordinated, call_date, risk, sector, rating, qualified,
           nominal, maturity] = rows.front();
    BondInfo bond;
    bond.uid = std::string(uid);
    bond.coupons_per_year = per_year;
    bond.floating = floating;
    bond.amortization = amortization;
    bond.perpetual = perpetual;
    bond.subordinated = subordinated;
    bond.call_date = text::read_optional_day(call_date);
    bond.risk = std::move(risk);
    bond.sector = std::move(sector);
    bond.rating = std::move(rating);
    bond.qualified = qualified;
    bond.nominal = text::read_optional_decimal(nominal);
    bond.maturity = text::read_optional_day(maturity);
    return std::optional<BondInfo>(std::move(bond));
}

Result<std::vector<BondCoupon>> load_coupons(Connection& db, std::string_view uid) {
    return query_all(
        db, "SELECT number, day, pay, currency, kind, period FROM invest_coupon WHERE instrument = ? ORDER BY day",
        [&](const Statement& row) -> Result<BondCoupon> {
            KRV_TRY(auto columns,
                    (read_columns<std::int64_t, std::string, std::string, std::string, std::string, std::int64_t>(row)));
            auto& [number, day, pay, currency, kind, period] = columns;
            BondCoupon coupon;
            coupon.instrument = std::string(uid);
            coupon.number = number;
            KRV_TRY(coupon.day, fmt::parse_day(day));
            coupon.pay = text::read_decimal_or(pay, Decimal());
            coupon.currency = std::move(currency);
            coupon.kind = std::move(kind);
            coupon.period = period;
            return coupon;
        },
        uid);
}

Result<std::vector<BondEvent>> load_events(Connection& db, std::string_view uid) {
    return query_all(
        db, "SELECT kind, number, day, pay, value, note FROM invest_event WHERE instrument = ? ORDER BY day",
        [&](const Statement& row) -> Result<BondEvent> {
            KRV_TRY(auto columns, (read_columns<std::string, std::int64_t, std::string, std::optional<std::string>,
                                                std::optional<std::string>, std::string>(row)));
            auto& [kind, number, day, pay, value, note] = columns;
            BondEvent event;
            event.instrument = std::string(uid);
            event.kind = std::move(kind);
            event.number = number;
            KRV_TRY(event.day, fmt::parse_day(day));
            event.pay = text::read_optional_decimal(pay);
            event.value = text::read_optional_decimal(value);
            event.note = std::move(note);
            return event;
        },
        uid);
}

}  // namespace korvelin::store::invest_bonds
