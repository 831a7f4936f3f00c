#include "invest/sync.hpp"

#include <fmt/format.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "invest/account_requests.hpp"
#include "invest/candle_requests.hpp"
#include "invest/history.hpp"
#include "invest/instrument_requests.hpp"
#include "invest/posting.hpp"
#include "statement/kopecks.hpp"
#include "store/invest.hpp"
#include "store/invest_bonds.hpp"
#include "store/invest_history.hpp"
#include "store/invest_kinds.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::invest::sync {

using store::invest_kinds::InstrumentKind;
using store::invest_kinds::instrument_kind;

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

// Every step asks the broker first and writes what it brought afterwards, in one
// transaction: no transaction waits on the network, and a killed run leaves whole
// batches only. When a request fails, what the step had brought before it is still
// written, so the next run starts from there; the request's error is the one told.
Status fetched_then_stored(Status fetched, Status stored) {
    if (!fetched) return fetched;
    return stored;
}

// One account's part of a run: the account, then (once read whole) its operations,
// then (once read) its portfolio.
struct AccountBatch {
    store::InvestAccount account;
    std::optional<std::vector<store::InvestOperation>> operations;
    std::optional<store::PortfolioSnapshot> portfolio;
};

Status fetch_account(api::ApiCall& api, std::optional<Moment> latest, Moment now, AccountBatch& batch) {
    KRV_TRY(batch.operations, api::get_operations(api, batch.account.id, window_start(batch.account, latest), now));
    if (batch.account.closed) return {};
    KRV_TRY(auto portfolio, api::get_portfolio(api, batch.account.id));
    // Filed under the account asked for, whatever the answer names.
    portfolio.account = batch.account.id;
    batch.portfolio = std::move(portfolio);
    return {};
}

// What the account holds once `arrived` is written: its stored operations, each one
// arrived again in its place, an id the answer repeats once (the last written stays).
Result<std::vector<store::InvestOperation>> held_with(store::Connection& db, const std::string& account,
                                                      const std::vector<store::InvestOperation>& arrived) {
    std::set<std::string_view> ids;
    std::vector<store::InvestOperation> latest;
    for (auto op = arrived.rbegin(); op != arrived.rend(); ++op)
        if (ids.insert(op->id).second) latest.push_back(*op);
    KRV_TRY(auto held, store::invest::load_operations(db, account));
    std::erase_if(held, [&](const store::InvestOperation& op) { return ids.contains(op.id); });
    held.insert(held.end(), latest.begin(), latest.end());
    return held;
}

struct StoredAccount {
    std::uint64_t added = 0;  // how many of the operations were new
    bool refused = false;     // nothing written: the account's sum would not post
};

// The account's sum is decided from what is stored, under the write lock that the
// write holds too.
Result<StoredAccount> store_account(store::Connection& db, const AccountBatch& batch, Day today,
                                    const std::string& synced) {
    return store::under_write_lock(db, [&]() -> Result<StoredAccount> {
        if (batch.operations) {
            KRV_TRY(auto held, held_with(db, batch.account.id, *batch.operations));
            if (!posting::beyond_kopeck_range(held).empty()) return StoredAccount{.refused = true};
        }
        KRV_CHECK(store::invest::upsert_account(db, batch.account));
        StoredAccount stored;
        if (batch.operations) {
            KRV_TRY(stored.added, store::invest::save_operations(db, *batch.operations));
        }
        if (batch.portfolio) KRV_CHECK(store::invest::save_positions(db, *batch.portfolio, today, synced));
        return stored;
    });
}

// Instruments met for the first time and bonds whose parameters were asked.
struct InstrumentBatch {
    std::vector<store::InvestInstrument> instruments;
    std::vector<api::BondDetails> bonds;
};

Status fetch_instruments(store::Connection& db, api::ApiCall& api, const std::set<std::string>& instruments,
                         std::set<std::string> bonds, InstrumentBatch& batch) {
    // Read once: nothing is stored until every answer is in.
    KRV_TRY(auto stored_uids, texts_of(db, "SELECT uid FROM invest_instrument"));
    const std::set<std::string> stored(stored_uids.begin(), stored_uids.end());
    std::set<std::string> described;
    for (const auto& uid : instruments) {
        if (stored.contains(uid)) continue;
        KRV_TRY(auto instrument, api::get_instrument(api, uid));
        if (!instrument) continue;
        described.insert(instrument->uid);
        // Stored with this batch, so never yet with parameters.
        if (instrument_kind(instrument->kind) == InstrumentKind::bond) bonds.insert(instrument->uid);
        batch.instruments.push_back(std::move(*instrument));
    }

    KRV_TRY(auto unloaded, (store::query_rows<std::string>(
                               db,
                               "SELECT uid FROM invest_instrument WHERE kind = ? "
                               "AND uid NOT IN (SELECT uid FROM invest_bond)",
                               store::invest_kinds::instrument_kind_text(InstrumentKind::bond))));
    for (auto& [uid] : unloaded) bonds.insert(std::move(uid));
    for (const auto& uid : bonds) {
        // The bond's row references its instrument: one not described is skipped.
        if (!described.contains(uid) && !stored.contains(uid)) continue;
        KRV_TRY(auto details, api::get_bond_details(api, uid));
        if (details) batch.bonds.push_back(std::move(*details));
    }
    return {};
}

Status store_instruments(store::Connection& db, const InstrumentBatch& batch) {
    if (batch.instruments.empty() && batch.bonds.empty()) return {};
    return store::under_write_lock(db, [&]() -> Status {
        for (const auto& instrument : batch.instruments) KRV_CHECK(store::invest::save_instrument(db, instrument));
        for (const auto& bond : batch.bonds)
            KRV_CHECK(store::invest_bonds::save_bond(db, bond.info, bond.coupons, bond.events));
        return {};
    });
}

struct InstrumentCandles {
    std::string uid;
    std::vector<store::Candle> candles;
};

Status fetch_candles(store::Connection& db, api::ApiCall& api, const std::vector<Traded>& traded, Day today,
                     std::vector<InstrumentCandles>& batch) {
    KRV_TRY(auto last_day, store::invest_history::prepare_last_candle_day(db));
    for (const auto& instrument : traded) {
        if (instrument_kind(instrument.kind) == InstrumentKind::currency) continue;
        KRV_TRY(auto last, store::invest_history::last_candle_day(last_day, instrument.uid));
        Day from{};
        if (last) {
            from = *last;
        } else {
            auto first = day::parse(instrument.first_day, DayForm::Iso);
            if (!first) return fail(fmt::format("не дата {}: {}", instrument.first_day, first.error()));
            from = day::add_days(*first, -7);
        }
        if (from > today) continue;
        KRV_TRY(auto candles, api::get_candles(api, instrument.uid, from, today));
        batch.push_back({instrument.uid, std::move(candles)});
    }
    return {};
}

Status store_candles(store::Connection& db, const std::vector<InstrumentCandles>& batch) {
    if (batch.empty()) return {};
    return store::under_write_lock(db, [&]() -> Status {
        for (const auto& [uid, candles] : batch) KRV_CHECK(store::invest_history::save_candles(db, uid, candles));
        return {};
    });
}

// Whether a stored sum (payment, price or commission) is one no ledger can post.
bool unpostable(const std::optional<std::string>& stored) {
    if (!stored) return false;
    auto amount = Decimal::parse(*stored);
    return amount && !statement::to_kopecks(*amount);
}

// Operations whose sum no ledger can post: only a broker answer read before such sums
// were refused could have stored one, and while it stays no posting succeeds. Fewer
// than 17 characters always fit, so only longer texts are looked at. Of an account
// whose operations together are past the range, those that carry it past go too.
Result<std::uint64_t> remove_unpostable(store::Connection& db) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::optional<std::string>, std::optional<std::string>,
                                          std::optional<std::string>>(
                           db,
                           "SELECT id, payment, price, commission FROM invest_operation "
                           "WHERE length(payment) >= 17 OR length(price) >= 17 OR length(commission) >= 17")));
    std::set<std::string> doomed;
    for (const auto& [id, payment, price, commission] : rows)
        if (unpostable(payment) || unpostable(price) || unpostable(commission)) doomed.insert(id);
    KRV_TRY(auto accounts, texts_of(db, "SELECT DISTINCT account FROM invest_operation"));
    for (const auto& account : accounts) {
        KRV_TRY(auto held, store::invest::load_operations(db, account));
        std::erase_if(held, [&](const store::InvestOperation& op) { return doomed.contains(op.id); });
        for (auto& id : posting::beyond_kopeck_range(held)) doomed.insert(std::move(id));
    }
    if (doomed.empty()) return std::uint64_t{0};
    KRV_CHECK(store::under_write_lock(db, [&]() -> Status {
        for (const auto& id : doomed) KRV_CHECK(db.execute("DELETE FROM invest_operation WHERE id = ?", id));
        return {};
    }));
    return static_cast<std::uint64_t>(doomed.size());
}

}  // namespace

std::optional<std::string> refusal(const SyncSummary& summary) {
    if (summary.refused_accounts.empty()) return std::nullopt;
    std::string text;
    for (const auto& account : summary.refused_accounts) {
        if (!text.empty()) text += "; ";
        text += fmt::format("Т-Инвестиции: ответ не разобран: сумма операций счёта {} слишком большая", account);
    }
    return text;
}

Status rebuild_history(store::Connection& db, api::ApiCall& api, Day today) {
    KRV_TRY(auto traded, traded_instruments(db));
    std::vector<InstrumentCandles> batch;
    Status fetched = fetch_candles(db, api, traded, today, batch);
    if (!fetched) return fetched_then_stored(std::move(fetched), store_candles(db, batch));

    // Each history is decided from what is stored: read and replaced under the write
    // lock, so another program's sync cannot store operations in between that this
    // history would then leave out. The candles join them: one commit for both.
    return store::under_write_lock(db, [&]() -> Status {
        KRV_CHECK(store_candles(db, batch));
        KRV_TRY(auto priced, traded_instruments(db));
        std::vector<std::string> uids;
        for (const auto& instrument : priced)
            if (instrument_kind(instrument.kind) != InstrumentKind::currency) uids.push_back(instrument.uid);
        KRV_TRY(auto closes, store::invest_history::load_candles_of(db, uids));
        history::HistoryPrices prices;
        for (const auto& instrument : priced) {
            if (instrument_kind(instrument.kind) == InstrumentKind::currency) continue;
            auto& source = prices[instrument.uid];
            if (auto read = closes.find(instrument.uid); read != closes.end()) {
                source.closes = std::move(read->second);
            } else {
                KRV_TRY(source.closes, store::invest_history::load_candles(db, instrument.uid));
            }
            if (instrument_kind(instrument.kind) != InstrumentKind::bond) continue;
            KRV_TRY(auto bond, store::invest_bonds::load_bond(db, instrument.uid));
            if (!bond) continue;
            KRV_TRY(auto coupons, store::invest_bonds::load_coupons(db, instrument.uid));
            source.bond.emplace(std::move(*bond), std::move(coupons));
        }
        KRV_TRY(auto accounts, store::invest::load_accounts(db));
        for (const auto& account : accounts) {
            KRV_TRY(auto operations, store::invest::load_operations(db, account.id));
            KRV_CHECK(
                store::invest_history::replace_history(db, account.id, history::build(operations, prices, today)));
        }
        return {};
    });
}

Result<SyncSummary> run(store::Connection& db, api::ApiCall& api, Moment now) {
    const std::string synced = moment::utc_text(now);
    const Day moscow_today = moment::moscow_day(now);
    SyncSummary summary;
    std::set<std::string> instruments;
    std::set<std::string> bonds;

    KRV_TRY(summary.unpostable_removed, remove_unpostable(db));
    KRV_TRY(auto accounts, api::get_accounts(api));
    for (const auto& account : accounts) {
        KRV_TRY(auto latest, store::invest::last_operation_time(db, account.id));
        AccountBatch batch{.account = account, .operations = std::nullopt, .portfolio = std::nullopt};
        Status fetched = fetch_account(api, latest, now, batch);
        Result<StoredAccount> stored = store_account(db, batch, moscow_today, synced);
        KRV_CHECK(fetched);
        if (!stored) return std::move(stored).take_error();
        if (stored->refused) {
            summary.refused_accounts.push_back(account.id);
            continue;
        }

        for (const auto& op : *batch.operations)
            if (op.instrument && !op.instrument->empty()) instruments.insert(*op.instrument);
        if (batch.portfolio) {
            for (const auto& position : batch.portfolio->positions) {
                instruments.insert(position.instrument);
                if (instrument_kind(position.kind) == InstrumentKind::bond) bonds.insert(position.instrument);
            }
            summary.position_count += batch.portfolio->positions.size();
        }
        ++summary.account_count;
        summary.operations_new += stored->added;
    }

    // Not only this run's window: what an earlier run stored before it stopped, or a uid
    // the broker did not describe then, would otherwise never be asked about again.
    KRV_TRY(auto undescribed, texts_of(db, "SELECT instrument FROM invest_operation WHERE instrument <> '' "
                                           "UNION SELECT instrument FROM invest_position WHERE instrument <> '' "
                                           "EXCEPT SELECT uid FROM invest_instrument"));
    instruments.insert(undescribed.begin(), undescribed.end());
    {
        InstrumentBatch batch;
        Status fetched = fetch_instruments(db, api, instruments, std::move(bonds), batch);
        KRV_CHECK(fetched_then_stored(std::move(fetched), store_instruments(db, batch)));
        summary.bonds_loaded = batch.bonds.size();
    }

    KRV_CHECK(rebuild_history(db, api, moscow_today));
    return summary;
}

}  // namespace korvelin::invest::sync
