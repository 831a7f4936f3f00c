/*
 * Fills the investment tables of a test ledger through chained calls, each adding its rows at once
 * and returning the same world. Most methods format one INSERT from texts, with optional values
 * passing through sql_text; bond() instead goes through the store's own save_bond. The only state
 * shared between calls is the ledger and the operation counter that op() advances.
 */
#pragma once
// A ledger with broker rows beside it, written as a synchronisation stores them, for
// the investment screen's tests.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/invest_bonds.hpp"
#include "store/invest_records.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_bond.hpp"
#include "support/test_ledger.hpp"

namespace korvelin::testing {

// Returns the literal with its quotes, or a bare NULL, so the placeholder it fills must have no
// quotes around it. An empty string becomes '' and not NULL.
inline std::string sql_text(const std::optional<std::string>& text) {
    return text ? ::fmt::format("'{}'", *text) : std::string("NULL");
}

// Owns its ledger, so the rows last as long as the world does. Accounts, days and uids are matched
// by their text alone: give the same spelling to each method.
struct BrokerWorld {
    TestLedger ledger;
    // Counts op() calls over all accounts; the number makes the ids op1, op2 and so on unique.
    int operations = 0;

    BrokerWorld() = default;
    // In the data folder given, so that the program's commands find it.
    explicit BrokerWorld(std::filesystem::path data_dir) : ledger(std::move(data_dir)) {}

    // An account without `opened` or `closed` gets NULL there, so one left at the defaults has no
    // closing day.
    BrokerWorld& account(std::string_view id, std::string_view name, std::string_view kind = "брокерский",
                         std::optional<std::string> opened = std::nullopt,
                         std::optional<std::string> closed = std::nullopt) {
        ledger.sql(::fmt::format("INSERT INTO invest_account(id, name, kind, opened, closed) VALUES ('{}', '{}', '{}', {}, {})",
                                 id, name, kind, sql_text(opened), sql_text(closed)));
        return *this;
    }
    // The synchronisation time is set to 10:00 UTC of the valued day itself: 2024-03-01 is stored
    // as synced at 2024-03-01T10:00:00+00:00.
    BrokerWorld& value(std::string_view account, std::string_view day, std::string_view total) {
        ledger.sql(::fmt::format("INSERT INTO invest_value(account, day, total, currency, synced) "
                                 "VALUES ('{}', '{}', '{}', 'rub', '{}T10:00:00+00:00')",
                                 account, day, total, day));
        return *this;
    }
    // figi is empty and nominal NULL for every kind; a bond's nominal is given by bond(), under
    // the same uid.
    BrokerWorld& instrument(std::string_view uid, std::string_view ticker, std::string_view name, std::string_view kind,
                            std::optional<std::string> maturity = std::nullopt, std::string_view class_code = "TQBR") {
        ledger.sql(::fmt::format("INSERT INTO invest_instrument(uid, figi, ticker, class_code, name, kind, currency, "
                                 "nominal, maturity) VALUES ('{}', '', '{}', '{}', '{}', '{}', 'rub', NULL, {})",
                                 uid, ticker, class_code, name, kind, sql_text(maturity)));
        return *this;
    }
    // Amounts are texts, written to the table as given. Held{"10", "2600"} is enough for a plain
    // share: the members left out become NULL.
    struct Held {
        std::string quantity;
        std::optional<std::string> price;
        std::optional<std::string> nkd = std::nullopt;
        std::optional<std::string> average = std::nullopt;
        std::optional<std::string> yield = std::nullopt;
    };
    // The values follow the column list, not the order of Held: average goes before price and nkd,
    // and yield comes after the fixed currency.
    BrokerWorld& position(std::string_view account, std::string_view day, std::string_view uid, std::string_view kind,
                          const Held& held) {
        ledger.sql(::fmt::format(
            "INSERT INTO invest_position(account, day, instrument, kind, quantity, average, price, nkd, currency, "
            "yield) VALUES ('{}', '{}', '{}', '{}', '{}', {}, {}, {}, 'rub', {})",
            account, day, uid, kind, held.quantity, sql_text(held.average), sql_text(held.price), sql_text(held.nkd),
            sql_text(held.yield)));
        return *this;
    }
    // A bond of nominal 1000 repaid on `maturity`, with a coupon of 50 on each day given.
    BrokerWorld& bond(std::string_view uid, std::string_view maturity, const std::vector<std::string>& coupon_days,
                      std::string rating = "Агентство ruA", std::string risk = "средний") {
        // coupons_per_year stays 2 however many days are given, so a test about the yearly count
        // must not rely on coupon_days.
        store::BondInfo info;
        info.uid = std::string(uid);
        info.coupons_per_year = 2;
        info.nominal = must(Decimal::parse("1000"));
        info.maturity = iso_day(maturity);
        info.rating = std::move(rating);
        info.risk = std::move(risk);
        std::vector<store::BondCoupon> coupons;
        std::int64_t number = 0;
        for (const std::string& day : coupon_days) {
            // fixed_coupon gets only a day and an amount, so the bond's uid and the number are
            // filled in afterwards. Numbers start at 1 and follow the order of coupon_days; list
            // the days oldest first if the numbers should follow the dates.
            coupons.push_back(fixed_coupon(iso_day(day), "50"));
            coupons.back().instrument = std::string(uid);
            coupons.back().number = ++number;
        }
        must(store::invest_bonds::save_bond(ledger.db(), info, coupons, {}));
        return *this;
    }
    BrokerWorld& history(std::string_view account, std::string_view day, std::string_view cash,
                         std::string_view securities) {
        ledger.sql(::fmt::format("INSERT INTO invest_history(account, day, cash, securities) VALUES ('{}', '{}', '{}', '{}')",
                                 account, day, cash, securities));
        return *this;
    }
    BrokerWorld& op(std::string_view account, std::string_view day, std::string_view kind, std::string_view payment,
                    std::optional<std::string> instrument = std::nullopt, std::string_view state = "EXECUTED",
                    std::string_view currency = "RUB", std::int64_t quantity = 0) {
        // Raised before formatting, so the first operation is op1 at 07:00:01. The remainder keeps
        // the seconds below 60: op60 gets 07:00:00, so within one day the times follow the order
        // of the calls only up to op59.
        ++operations;
        ledger.sql(::fmt::format(
            "INSERT INTO invest_operation(id, account, time, day, kind, state, instrument, payment, currency, quantity) "
            "VALUES ('op{}', '{}', '{}T07:00:{:02}+00:00', '{}', '{}', '{}', {}, '{}', '{}', {})",
            operations, account, day, operations % 60, day, kind, state, sql_text(instrument), payment, currency,
            quantity));
        return *this;
    }
};

}  // namespace korvelin::testing
