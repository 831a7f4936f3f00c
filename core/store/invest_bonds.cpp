/*
 * Saves a bond with its coupons and events as one unit and loads each of the three back by the
 * bond's uid. save_bond takes the write lock and first has stored_as_given compare the stored
 * rows, cell by cell, with the rows it would write. Only when something differs does it replace
 * the bond row, delete the old coupons and events, and insert the given ones. The comparison
 * therefore has to mirror the inserts: a column added to one must be added to the other, in the
 * matching place.
 */
#include "store/invest_bonds.hpp"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "notation/day.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::invest_bonds {

namespace text = invest_text;

namespace {

// A column as save_bond binds it: NULL, an integer (flags as 0 and 1) or a text.
using Column = std::variant<Null, std::int64_t, std::string>;
using Columns = std::vector<Column>;

// Carries an absent value over as NULL, so it is compared with a NULL cell and not with an empty
// text.
Column column_of(const std::optional<std::string>& text) {
    if (!text) return null;
    return *text;
}

// The kind of the cell must match as well as its value: a stored text "1" does not equal a wanted
// integer 1. Such a row counts as different and leads to a rewrite.
bool stored_is(const Statement::Cell& cell, const Column& want) {
    if (const auto* integer = std::get_if<std::int64_t>(&want))
        return cell.kind == Statement::CellKind::integer && cell.integer == *integer;
    if (const auto* text = std::get_if<std::string>(&want)) return cell.kind == Statement::CellKind::text && cell.text == *text;
    // Only Null is left of the three alternatives here, so the cell has to be NULL.
    return cell.kind == Statement::CellKind::null;
}

// Whether the current row holds `want` from column `first` on.
bool stored_are(const Statement& row, int first, const Columns& want) {
    // The length of `want` sets how many cells are read, so the SELECT must give at least `first`
    // plus that many columns. For a coupon `first` is 1 and five values are wanted: cells 1 to 5
    // are compared, and cell 0 is the key.
    for (std::size_t i = 0; i < want.size(); ++i)
        if (!stored_is(row.cell(first + static_cast<int>(i)), want[i])) return false;
    return true;
}

// Every stored row of the query (bound to the bond's uid) is the wanted row of its
// key, and no wanted row is missing: what the deletes and inserts would leave.
template <class Key, class KeyOf>
Result<bool> rows_are(Connection& db, std::string_view sql, std::string_view uid, const std::map<Key, Columns>& want,
                      int first, KeyOf key_of) {
    // `uid` is the query's single parameter. `key_of` builds the map key from the current row, and
    // `first` is the column where the compared values begin, after the key columns.
    KRV_TRY(Statement stmt, db.prepare(sql));
    KRV_CHECK(stmt.bind_all(uid));
    std::size_t seen = 0;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        const std::optional<Key> key = key_of(stmt);
        // A key cell of an unexpected kind cannot belong to a wanted row, so the answer is
        // "different" and not an error; the rewrite then replaces the row.
        if (!key) return false;
        auto found = want.find(*key);
        if (found == want.end() || !stored_are(stmt, first, found->second)) return false;
        ++seen;
    }
    // Every row seen so far matched a wanted one, so what remains is to find wanted rows that are
    // not stored. With four coupons wanted and three stored, `seen` is 3 and the result is false.
    // This counting relies on the query giving each key at most once.
    return seen == want.size();
}

// Whether the bond's rows already are what save_bond would leave: then it writes
// nothing, and a sync that brings the same parameters changes no page.
Result<bool> stored_as_given(Connection& db, const BondInfo& bond, const std::vector<BondCoupon>& coupons,
                             const std::vector<BondEvent>& events) {
    // The order is that of the bond SELECT below, from its second column on. Flags become 0 or 1
    // because stored_is compares integers.
    const Columns bond_row = {bond.coupons_per_year,
                              std::int64_t{bond.floating},
                              std::int64_t{bond.amortization},
                              std::int64_t{bond.perpetual},
                              std::int64_t{bond.subordinated},
                              column_of(text::day(bond.call_date)),
                              bond.risk,
                              bond.sector,
                              bond.rating,
                              std::int64_t{bond.qualified},
                              column_of(text::decimal(bond.nominal)),
                              column_of(text::day(bond.maturity))};
    // Of two rows of one key the later is the one stored.
    std::map<std::int64_t, Columns> coupon_rows;
    // Assigning by key keeps the last coupon of a number, just as INSERT OR REPLACE does in
    // save_bond. Counting the raw list instead would make a list with a repeated number look
    // different on every sync.
    for (const BondCoupon& c : coupons) {
        // The queries below look only at rows of bond.uid and cannot judge a coupon of another
        // instrument, so no match is claimed and save_bond goes on to write.
        if (c.instrument != bond.uid) return false;
        coupon_rows[c.number] = {notation::day_text(c.day), text::decimal(c.pay), c.currency, c.kind, c.period};
    }
    using EventKey = std::tuple<std::string, std::int64_t, std::string>;
    std::map<EventKey, Columns> event_rows;
    for (const BondEvent& e : events) {
        if (e.instrument != bond.uid) return false;
        // The day is part of the key: events of one kind and number on two days are two rows,
        // while a repeat on the same day overwrites the earlier one.
        event_rows[{e.kind, e.number, notation::day_text(e.day)}] = {column_of(text::decimal(e.pay)),
                                                                column_of(text::decimal(e.value)), e.note};
    }

    // The bond has a single row, so the query selects a constant 0 to serve as its key, and the
    // comparison starts at column 1. For a bond not stored yet no row comes back, `seen` stays 0
    // against one wanted row, and the save goes ahead.
    KRV_TRY(bool bond_same,
            rows_are(db,
                     "SELECT 0, coupons_per_year, floating, amortization, perpetual, subordinated, call_date, risk, "
                     "sector, rating, qualified, nominal, maturity FROM invest_bond WHERE uid = ?",
                     bond.uid, std::map<int, Columns>{{0, bond_row}}, 1,
                     [](const Statement&) { return std::optional<int>(0); }));
    if (!bond_same) return false;
    KRV_TRY(bool coupons_same,
            rows_are(db, "SELECT number, day, pay, currency, kind, period FROM invest_coupon WHERE instrument = ?",
                     bond.uid, coupon_rows, 1, [](const Statement& row) -> std::optional<std::int64_t> {
                         const Statement::Cell number = row.cell(0);
                         if (number.kind != Statement::CellKind::integer) return std::nullopt;
                         return number.integer;
                     }));
    if (!coupons_same) return false;
    // Kind, number and day fill cells 0 to 2 and form the key, so the compared values pay, value
    // and note start at 3.
    return rows_are(db, "SELECT kind, number, day, pay, value, note FROM invest_event WHERE instrument = ?", bond.uid,
                    event_rows, 3, [](const Statement& row) -> std::optional<EventKey> {
                        const Statement::Cell kind = row.cell(0);
                        const Statement::Cell number = row.cell(1);
                        const Statement::Cell day = row.cell(2);
                        if (kind.kind != Statement::CellKind::text || number.kind != Statement::CellKind::integer ||
                            day.kind != Statement::CellKind::text)
                            return std::nullopt;
                        // The cell's texts are copied into strings of the key's own, so the key
                        // does not depend on the statement's current row.
                        return EventKey{std::string(kind.text), number.integer, std::string(day.text)};
                    });
}

}  // namespace

Status save_bond(Connection& db, const BondInfo& bond, const std::vector<BondCoupon>& coupons,
                 const std::vector<BondEvent>& events) {
    return under_write_lock(db, [&]() -> Status {
        // The comparison runs inside the lock, so no other writer can change the rows between the
        // check and the writes that depend on it.
        KRV_TRY(bool same, stored_as_given(db, bond, coupons, events));
        // An unchanged bond is reported as plain success; the caller cannot tell it from one that
        // was written.
        if (same) return {};
        KRV_CHECK(db.execute(
            "INSERT OR REPLACE INTO invest_bond(uid, coupons_per_year, floating, amortization, perpetual, "
            "subordinated, call_date, risk, sector, rating, qualified, nominal, maturity) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            bond.uid, bond.coupons_per_year, bond.floating, bond.amortization, bond.perpetual, bond.subordinated,
            text::day(bond.call_date), bond.risk, bond.sector, bond.rating, bond.qualified, text::decimal(bond.nominal),
            text::day(bond.maturity)));

        // Deleting first removes coupons that the new list no longer has, which replacing by key
        // alone would leave behind. An empty list therefore leaves the bond without coupons.
        KRV_CHECK(db.execute("DELETE FROM invest_coupon WHERE instrument = ?", bond.uid));
        KRV_TRY(Statement coupon,
                db.prepare("INSERT OR REPLACE INTO invest_coupon(instrument, number, day, pay, currency, kind, period) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // List order matters when a number repeats: the later coupon replaces the earlier, the
        // same choice the map in stored_as_given makes.
        for (const BondCoupon& c : coupons) {
            KRV_CHECK(coupon.bind_all(c.instrument, c.number, notation::day_text(c.day), text::decimal(c.pay), c.currency,
                                      c.kind, c.period));
            KRV_CHECK(coupon.run());
            KRV_CHECK(coupon.reset());
        }

        // Events are handled like the coupons. Since the day belongs to their key, an event moved
        // to another day would otherwise stay under its old day too.
        KRV_CHECK(db.execute("DELETE FROM invest_event WHERE instrument = ?", bond.uid));
        KRV_TRY(Statement event,
                db.prepare("INSERT OR REPLACE INTO invest_event(instrument, kind, number, day, pay, value, note) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const BondEvent& e : events) {
            KRV_CHECK(event.bind_all(e.instrument, e.kind, e.number, notation::day_text(e.day), text::decimal(e.pay),
                                     text::decimal(e.value), e.note));
            KRV_CHECK(event.run());
            KRV_CHECK(event.reset());
        }
        return {};
    });
}

Result<std::optional<BondInfo>> load_bond(Connection& db, std::string_view uid) {
    // The template types pair with the selected columns by position, and so do the names bound
    // below. A new column has to go into all three at the same place.
    KRV_TRY(auto rows,
            (query_rows<std::int64_t, bool, bool, bool, bool, std::optional<std::string>, std::string, std::string,
                        std::string, bool, std::optional<std::string>, std::optional<std::string>>(
                db,
                "SELECT coupons_per_year, floating, amortization, perpetual, subordinated, call_date, risk, sector, "
                "rating, qualified, nominal, maturity FROM invest_bond WHERE uid = ?",
                uid)));
    // No row means an unknown bond and gives an empty optional, so callers can tell it from a
    // failed query.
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
    // The optional days and the nominal are read without an error path, so these columns do not
    // make the load fail.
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
    // Sorting is by the day text; coupons that share a day come in no defined order.
    return query_all(
        db, "SELECT number, day, pay, currency, kind, period FROM invest_coupon WHERE instrument = ? ORDER BY day",
        [&](const Statement& row) -> Result<BondCoupon> {
            KRV_TRY(auto columns,
                    (read_columns<std::int64_t, std::string, std::string, std::string, std::string, std::int64_t>(row)));
            auto& [number, day, pay, currency, kind, period] = columns;
            BondCoupon coupon;
            coupon.instrument = std::string(uid);
            coupon.number = number;
            // A coupon whose day cannot be parsed is an error, while an unreadable payment on the
            // next line is taken as 0 and the coupon is kept.
            KRV_TRY(coupon.day, notation::parse_day(day));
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
            KRV_TRY(event.day, notation::parse_day(day));
            // Pay and value may be absent for an event, so they stay optional here instead of
            // falling back to 0 as a coupon's payment does.
            event.pay = text::read_optional_decimal(pay);
            event.value = text::read_optional_decimal(value);
            event.note = std::move(note);
            return event;
        },
        uid);
}

}  // namespace korvelin::store::invest_bonds
