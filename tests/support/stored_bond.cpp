/*
 * Puts a bond and what surrounds it into the database in separate steps that a test combines as it
 * needs. Instruments, bond parameters and accounts go through the store's own functions, while
 * positions and operations are inserted by plain SQL, so their texts are bound as given.
 */
#include "support/stored_bond.hpp"

#include "notation/day.hpp"
#include "store/invest.hpp"
#include "store/invest_bonds.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

// The instrument is saved in any case. Without `bond` the function stops there, and coupons or
// events passed along are ignored.
void store_bond(store::Connection& db, const std::string& uid, const std::optional<store::BondInfo>& bond,
                const std::vector<store::BondCoupon>& coupons, const std::vector<store::BondEvent>& events) {
    store::InvestInstrument instrument;
    instrument.uid = uid;
    instrument.ticker = uid;
    instrument.name = "Облигация " + uid;
    instrument.kind = "bond";
    instrument.currency = "rub";
    must(store::invest::save_instrument(db, instrument));
    if (!bond) return;
    // Works on copies stamped with `uid`, so one set of parameters, coupons and events can be
    // reused for several bonds.
    store::BondInfo info = *bond;
    info.uid = uid;
    std::vector<store::BondCoupon> own = coupons;
    for (std::size_t i = 0; i < own.size(); ++i) {
        own[i].instrument = uid;
        // Counts from 1 and overwrites a number set by the caller.
        own[i].number = static_cast<std::int64_t>(i) + 1;
    }
    std::vector<store::BondEvent> own_events = events;
    for (auto& e : own_events) e.instrument = uid;
    must(store::invest_bonds::save_bond(db, info, own, own_events));
}

// Leaves instrument and number unset, since store_bond() fills both.
store::BondCoupon fixed_coupon(Day day, std::string_view pay) {
    store::BondCoupon c;
    c.day = day;
    c.pay = must(Decimal::parse(pay));
    c.currency = "rub";
    c.kind = "фиксированный";
    c.period = 182;
    return c;
}

void store_broker_account(store::Connection& db, const std::string& id) {
    store::InvestAccount account;
    account.id = id;
    account.name = "Счёт " + id;
    account.kind = "брокерский";
    must(store::invest::upsert_account(db, account));
}

void store_position(store::Connection& db, const PositionRow& row) {
    // The arguments follow the column list, not the field order of PositionRow. Average, price and
    // nkd have the same type, so a swap would compile and fill the wrong columns.
    must(db.execute("INSERT INTO invest_position(account, day, instrument, kind, quantity, average, price, nkd, "
                    "currency) VALUES (?, ?, ?, 'bond', ?, ?, ?, ?, 'rub')",
                    row.account, notation::day_text(row.day), row.instrument, row.quantity, row.average, row.price,
                    row.nkd));
}

void store_operation(store::Connection& db, const OperationRow& row) {
    // `day` is bound as its own text and is not derived from `time`, so the caller keeps the two
    // in step.
    must(db.execute("INSERT INTO invest_operation(id, account, time, day, kind, state, instrument, payment, "
                    "currency, price, quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'RUB', ?, ?)",
                    row.id, row.account, row.time, row.day, row.kind, row.state, row.instrument, row.payment,
                    row.price, row.quantity));
}

}  // namespace korvelin::testing
