/*
 * Gives each test a temporary database with the program's schema and short calls that fill it
 * through the store's own write functions. Accounts, valuations and daily history are written at
 * once, while an operation is first built by op(), may be altered by the test, and reaches the
 * database only through save(). All calls share one connection and one counter, which gives the
 * operations their ids and times. A failed write is handed to must() and not returned to the test.
 */
#pragma once
// Broker rows written through the store into a real database, as a synchronisation
// leaves them, for the views that read them back.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "store/invest.hpp"
#include "store/invest_history.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {

inline Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

struct StoredBroker : ::testing::Test {
    TempDir dir;
    // Opened after dir and closed before it, since members are built in the order they are
    // declared and destroyed in reverse; the database file lives in that folder.
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    int seconds = 0;  // keeps the operations in the order they are written

    void account(const std::string& id, const std::string& name, std::optional<Day> opened = std::nullopt) {
        store::InvestAccount a;
        a.id = id;
        a.name = name;
        a.kind = "брокерский";
        a.opened = opened;
        must(store::invest::upsert_account(db, a));
    }
    // The broker's valuation of the account on a day.
    void value(const std::string& account, Day day, const std::string& total) {
        // The valuation is a total in roubles without positions. The moment of the synchronisation
        // is the same text whatever the day.
        must(store::invest::save_positions(db, {.account = account, .total = dec(total), .currency = "rub", .positions = {}}, day,
                                           "2024-03-20T10:00:00+00:00"));
    }
    store::InvestOperation op(const std::string& account, Day day, std::string kind, const std::string& payment,
                              std::string state = "EXECUTED", std::string currency = "RUB") {
        store::InvestOperation o;
        // The counter grows here, before the time below is taken from it: the 61st operation of a
        // test on account "A" is "A-61" and gets minute 1, second 1. It is shared by all accounts,
        // so no id repeats within a test.
        o.id = account + "-" + std::to_string(++seconds);
        o.account = account;
        o.time = utc_moment(day, 7, (seconds / 60) % 60, seconds % 60);
        o.day = day;
        o.kind = std::move(kind);
        o.state = std::move(state);
        o.payment = dec(payment);
        o.currency = std::move(currency);
        return o;
    }
    void save(const std::vector<store::InvestOperation>& ops) { must(store::invest::save_operations(db, ops)); }
    void history(const std::string& account, Day from, Day to, const std::string& cash,
                 const std::string& securities) {
        std::vector<store::HistoryPoint> points;
        // Both ends are included, so equal days give one point, and a start after the end gives
        // none. Every day gets the same two amounts.
        for (Day d = from; d <= to; d = day::add_days(d, 1)) points.push_back({d, dec(cash), dec(securities)});
        must(store::invest_history::replace_history(db, account, points));
    }
};

}  // namespace korvelin::testing
