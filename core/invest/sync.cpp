#include "invest/sync.hpp"

#include <fmt/format.h>
#include <set>
#include <string>
#include <vector>

#include "invest/account_requests.hpp"
#include "invest/candle_requests.hpp"
#include "invest/history.hpp"
#include "invest/instrument_requests.hpp"
#include "store/invest.hpp"
#include "store/invest_bonds.hpp"
#include "store/invest_history.hpp"
#include "store/sqlite.hpp"

namespace korvelin::invest::sync {

namespace {

using namespace std::chrono_literals;

// Before the broker's first day when an account gives no opening day.
constexpr Day kEarliestWindowDay = std::chrono::year{2014} / 12 / 31;
constexpr auto kOverlap = std::chrono::seconds(2'592'000);

Moment window_start(const store::InvestAccount& account, std::optional<Moment> latest) {
    if (latest) return *latest - kOverlap;
    const Day from = account.opened ? day::add_days(*account.opened, -1) : kEarliestWindowDay;
    return std::chrono::sys_days(from);
}

Result<std::vector<std::string>> texts_of(store::Connection& db, std::string_view sql) {
    KRV_TRY(auto stmt, db.prepare(sql));
    std::vector<std::string> out;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(auto text, stmt.get<std::string>(0));
        out.push_back(std::move(text));
    }
    return out;
}

struct Traded {
    std::string uid;
    std::string first_day;
    std::string kind;
};

Result<std::vector<Traded>> traded_instruments(store::Connection& db) {
    KRV_TRY(auto stmt, db.prepare("SELECT o.instrument, MIN(o.day), COALESCE(i.kind, '') FROM invest_operation o "
                                  "LEFT JOIN invest_instrument i ON i.uid = o.instrument "
                                  "WHERE o.instrument IS NOT NULL AND o.state = 'EXECUTED' GROUP BY o.instrument"));
    std::vector<Traded> out;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(auto uid, stmt.get<std::string>(0));
        KRV_TRY(auto first, stmt.get<std::string>(1));
        KRV_TRY(auto kind, stmt.get<std::string>(2));
        out.push_back({std::move(uid), std::move(first), std::move(kind)});
    }
    return out;
}

}  // namespace

Status rebuild_history(store::Connection& db, api::ApiCall& api, Day today) {
    KRV_TRY(auto traded, traded_instruments(db));
    history::HistoryPrices prices;
    for (const auto& instrument : traded) {
        if (instrument.kind == "currency") continue;
        KRV_TRY(auto last, store::invest_history::last_candle_day(db, instrument.uid));
        Day from{};
        if (last) {
            from = *last;
        } else {
            auto first = day::parse(instrument.first_day, DayForm::Iso);
            if (!first) return fail(fmt::format("не дата {}: {}", instrument.first_day, first.error()));
            from = day::add_days(*first, -7);
        }
        if (from <= today) {
            KRV_TRY(auto candles, api::get_candles(api, instrument.uid, from, today));
            KRV_CHECK(store::invest_history::save_candles(db, instrument.uid, candles));
        }
        auto& source = prices[instrument.uid];
        KRV_TRY(source.closes, store::invest_history::load_candles(db, instrument.uid));
        if (instrument.kind != "bond") continue;
        KRV_TRY(auto bond, store::invest_bonds::load_bond(db, instrument.uid));
        if (!bond) continue;
        KRV_TRY(auto coupons, store::invest_bonds::load_coupons(db, instrument.uid));
        source.bond.emplace(std::move(*bond), std::move(coupons));
    }
    KRV_TRY(auto accounts, store::invest::load_accounts(db));
    for (const auto& account : accounts) {
        KRV_TRY(auto operations, store::invest::load_operations(db, account.id));
        KRV_CHECK(store::invest_history::replace_history(db, account.id, history::build(operations, prices, today)));
    }
    return {};
}

Result<SyncSummary> run(store::Connection& db, api::ApiCall& api, Moment now) {
    const std::string synced = moment::utc_text(now);
    const Day moscow_today = moment::moscow_day(now);
    SyncSummary summary;
    std::set<std::string> instruments;
    std::set<std::string> bonds;

    KRV_TRY(auto accounts, api::get_accounts(api));
    for (const auto& account : accounts) {
        KRV_CHECK(store::invest::upsert_account(db, account));
        KRV_TRY(auto latest, store::invest::last_operation_time(db, account.id));
        KRV_TRY(auto operations, api::get_operations(api, account.id, window_start(account, latest), now));
        for (const auto& op : operations)
            if (op.instrument && !op.instrument->empty()) instruments.insert(*op.instrument);
        KRV_TRY(auto added, store::invest::save_operations(db, operations));
        if (!account.closed) {
            KRV_TRY(auto portfolio, api::get_portfolio(api, account.id));
            // Filed under the account asked for, whatever the answer names.
            portfolio.account = account.id;
            for (const auto& position : portfolio.positions) {
                instruments.insert(position.instrument);
                if (position.kind == "bond") bonds.insert(position.instrument);
            }
            KRV_CHECK(store::invest::save_positions(db, portfolio, moscow_today, synced));
            summary.position_count += portfolio.positions.size();
        }
        ++summary.account_count;
        summary.operations_new += added;
    }

    // Not only this run's window: what an earlier run stored before it stopped, or a uid
    // the broker did not describe then, would otherwise never be asked about again.
    KRV_TRY(auto undescribed, texts_of(db, "SELECT instrument FROM invest_operation WHERE instrument <> '' "
                                           "UNION SELECT instrument FROM invest_position WHERE instrument <> '' "
                                           "EXCEPT SELECT uid FROM invest_instrument"));
    instruments.insert(undescribed.begin(), undescribed.end());
    for (const auto& uid : instruments) {
        KRV_TRY(bool stored, store::invest::has_instrument(db, uid));
        if (stored) continue;
        KRV_TRY(auto instrument, api::get_instrument(api, uid));
        if (instrument) KRV_CHECK(store::invest::save_instrument(db, *instrument));
    }

    KRV_TRY(auto unloaded, texts_of(db, "SELECT uid FROM invest_instrument WHERE kind = 'bond' "
                                        "AND uid NOT IN (SELECT uid FROM invest_bond)"));
    bonds.insert(unloaded.begin(), unloaded.end());
    for (const auto& uid : bonds) {
        KRV_TRY(bool stored, store::invest::has_instrument(db, uid));
        // The bond's row references its instrument: one not described is skipped.
        if (!stored) continue;
        KRV_TRY(auto details, api::get_bond_details(api, uid));
        if (!details) continue;
        KRV_CHECK(store::invest_bonds::save_bond(db, details->info, details->coupons, details->events));
        ++summary.bonds_loaded;
    }

    KRV_CHECK(rebuild_history(db, api, moscow_today));
    return summary;
}

}  // namespace korvelin::invest::sync
