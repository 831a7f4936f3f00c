#include "store/invest_history.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <tuple>

#include "notation/day.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::invest_history {
namespace {

Result<bool> history_table_exists(Connection& db) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'invest_history')");
}

// Broker ids linked to the folder; none at all when the history table is missing.
Result<std::optional<std::vector<std::string>>> linked_accounts(Connection& db, std::string_view folder) {
    KRV_TRY(bool has_table, history_table_exists(db));
    if (!has_table) return std::optional<std::vector<std::string>>();
    KRV_TRY(auto rows, query_rows<std::string>(db, "SELECT id FROM invest_account WHERE folder = ?", folder));
    if (rows.empty()) return std::optional<std::vector<std::string>>();
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (auto& row : rows) ids.push_back(std::move(std::get<0>(row)));
    return std::optional<std::vector<std::string>>(std::move(ids));
}

// A stored text that is not a number counts as nothing held.
Status add_stored(Decimal& total, const std::string& text) {
    auto value = Decimal::parse(text);
    if (!value) return {};
    KRV_TRY(total, total.add(*value));
    return {};
}

// The day and close of a row (instrument, day, close); none when either does not read.
std::optional<std::pair<Day, Decimal>> read_candle(const Statement& row) {
    const Statement::Cell day_text = row.cell(1);
    const Statement::Cell close_text = row.cell(2);
    if (day_text.kind != Statement::CellKind::text || close_text.kind != Statement::CellKind::text) return std::nullopt;
    auto day = notation::parse_day(day_text.text);
    auto close = invest_text::read_decimal(close_text.text);
    if (!day || !close) return std::nullopt;
    return std::pair{*day, *close};
}

// One row of an account's history as stored.
struct StoredPoint {
    std::string day;
    std::string cash;
    std::string securities;
};

// What turns the stored history into the wanted one: rows to delete and to update by
// rowid, wanted rows to insert.
struct HistoryChanges {
    std::vector<std::int64_t> deleted;
    std::vector<std::pair<std::int64_t, std::size_t>> updated;
    std::vector<std::size_t> inserted;
};

// Both sides ascending by day text (the stored one as the key orders it); a stored row
// whose day is no text, or whose figures are not the wanted texts, changes.
Result<HistoryChanges> changes_to(Connection& db, std::string_view account, const std::vector<StoredPoint>& wanted) {
    KRV_TRY(Statement stmt,
            db.prepare("SELECT rowid, day, cash, securities FROM invest_history WHERE account = ? ORDER BY day"));
    KRV_CHECK(stmt.bind_all(account));
    HistoryChanges changes;
    std::size_t next = 0;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::int64_t rowid, stmt.get<std::int64_t>(0));
        const Statement::Cell day = stmt.cell(1);
        if (day.kind != Statement::CellKind::text) {
            changes.deleted.push_back(rowid);
            continue;
        }
        for (; next < wanted.size() && wanted[next].day < day.text; ++next) changes.inserted.push_back(next);
        if (next == wanted.size() || wanted[next].day != day.text) {
            changes.deleted.push_back(rowid);
            continue;
        }
        const Statement::Cell cash = stmt.cell(2);
        const Statement::Cell securities = stmt.cell(3);
        if (cash.kind != Statement::CellKind::text || securities.kind != Statement::CellKind::text ||
            cash.text != wanted[next].cash || securities.text != wanted[next].securities)
            changes.updated.emplace_back(rowid, next);
        ++next;
    }
    for (; next < wanted.size(); ++next) changes.inserted.push_back(next);
    return changes;
}

Status insert_points(Connection& db, std::string_view account, const std::vector<StoredPoint>& wanted,
                     const std::vector<std::size_t>& which) {
    if (which.empty()) return {};
    KRV_TRY(Statement insert, db.prepare("INSERT INTO invest_history(account, day, cash, securities) VALUES (?, ?, ?, ?)"));
    for (std::size_t i : which) {
        KRV_CHECK(insert.bind_all(account, wanted[i].day, wanted[i].cash, wanted[i].securities));
        KRV_CHECK(insert.run());
        KRV_CHECK(insert.reset());
    }
    return {};
}

Status write_changes(Connection& db, std::string_view account, const std::vector<StoredPoint>& wanted,
                     const HistoryChanges& changes) {
    if (!changes.deleted.empty()) {
        KRV_TRY(Statement erase, db.prepare("DELETE FROM invest_history WHERE rowid = ?"));
        for (std::int64_t rowid : changes.deleted) {
            KRV_CHECK(erase.bind_all(rowid));
            KRV_CHECK(erase.run());
            KRV_CHECK(erase.reset());
        }
    }
    if (!changes.updated.empty()) {
        KRV_TRY(Statement update, db.prepare("UPDATE invest_history SET cash = ?, securities = ? WHERE rowid = ?"));
        for (const auto& [rowid, i] : changes.updated) {
            KRV_CHECK(update.bind_all(wanted[i].cash, wanted[i].securities, rowid));
            KRV_CHECK(update.run());
            KRV_CHECK(update.reset());
        }
    }
    return insert_points(db, account, wanted, changes.inserted);
}

// The whole history anew; two points of one day fail on the key.
Status rewrite_history(Connection& db, std::string_view account, const std::vector<StoredPoint>& wanted) {
    KRV_CHECK(db.execute("DELETE FROM invest_history WHERE account = ?", account));
    std::vector<std::size_t> all(wanted.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return insert_points(db, account, wanted, all);
}

}  // namespace

Result<Statement> prepare_last_candle_day(Connection& db) {
    return db.prepare("SELECT MAX(day) FROM invest_candle WHERE instrument = ?");
}

Result<std::optional<Day>> last_candle_day(Statement& prepared, std::string_view instrument) {
    KRV_CHECK(prepared.bind_all(instrument));
    KRV_TRY(bool row, prepared.step());
    std::optional<std::string> last;
    if (row) {
        KRV_TRY(last, prepared.get<std::optional<std::string>>(0));
    }
    // Reset at once: a statement left on its row keeps the database read, and the
    // caller goes to the network next.
    KRV_CHECK(prepared.reset());
    if (!last) return std::optional<Day>();
    KRV_TRY(Day day, notation::parse_day(*last));
    return std::optional<Day>(day);
}

Result<std::optional<Day>> last_candle_day(Connection& db, std::string_view instrument) {
    KRV_TRY(Statement prepared, prepare_last_candle_day(db));
    return last_candle_day(prepared, instrument);
}

Status save_candles(Connection& db, std::string_view instrument, const std::vector<Candle>& candles) {
    return under_write_lock(db, [&]() -> Status {
        // A close already stored as it is leaves its page alone: a sync that brings
        // nothing new then has nothing to write.
        KRV_TRY(Statement insert, db.prepare("INSERT INTO invest_candle(instrument, day, close) VALUES (?, ?, ?) "
                                             "ON CONFLICT(instrument, day) DO UPDATE SET close = excluded.close "
                                             "WHERE close IS NOT excluded.close"));
        for (const Candle& candle : candles) {
            KRV_CHECK(insert.bind_all(instrument, notation::day_text(candle.day), invest_text::decimal(candle.close)));
            KRV_CHECK(insert.run());
            KRV_CHECK(insert.reset());
        }
        return {};
    });
}

Result<std::map<Day, Decimal>> load_candles(Connection& db, std::string_view instrument) {
    // Read in place, row by row: a sync reads every stored close of every instrument.
    KRV_TRY(Statement stmt, db.prepare("SELECT day, close FROM invest_candle WHERE instrument = ?"));
    KRV_CHECK(stmt.bind_all(instrument));
    std::map<Day, Decimal> closes;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(std::string_view day_text, stmt.get<std::string_view>(0));
        KRV_TRY(Day day, notation::parse_day(day_text));
        KRV_TRY(std::string_view close_text, stmt.get<std::string_view>(1));
        KRV_TRY(Decimal close, invest_text::read_decimal(close_text).context("цена бумаги: "));
        // The key's order is the rows' order, so the hint mostly holds.
        closes.insert_or_assign(closes.end(), day, close);
    }
    return closes;
}

Result<std::map<std::string, std::map<Day, Decimal>, std::less<>>> load_candles_of(
    Connection& db, const std::vector<std::string>& instruments) {
    std::map<std::string, std::map<Day, Decimal>, std::less<>> all;
    for (const std::string& uid : instruments) all.try_emplace(uid);
    std::set<std::string, std::less<>> unread;
    // In the table's own order: no look-up of each row through the key. Rows of one
    // instrument mostly come together, so its look-up is kept while they do.
    KRV_TRY(Statement stmt, db.prepare("SELECT instrument, day, close FROM invest_candle"));
    std::optional<std::string> last_uid;
    std::map<Day, Decimal>* closes = nullptr;  // none when not asked for or unread
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        const Statement::Cell uid = stmt.cell(0);
        if (uid.kind != Statement::CellKind::text) continue;
        if (uid.text != last_uid) {
            last_uid.emplace(uid.text);
            auto found = all.find(uid.text);
            closes = found == all.end() || unread.contains(uid.text) ? nullptr : &found->second;
        }
        if (!closes) continue;
        auto candle = read_candle(stmt);
        const std::size_t before = closes->size();
        if (candle) closes->emplace_hint(closes->end(), std::move(*candle));
        // Of two texts of one day the later in the key's order wins, which this pass
        // does not know.
        if (!candle || closes->size() == before) {
            unread.emplace(uid.text);
            closes = nullptr;
        }
    }
    for (const auto& uid : unread) all.erase(uid);
    return all;
}

Status replace_history(Connection& db, std::string_view account, const std::vector<HistoryPoint>& points) {
    std::vector<StoredPoint> wanted;
    wanted.reserve(points.size());
    for (const HistoryPoint& point : points)
        wanted.push_back({notation::day_text(point.day), invest_text::decimal(point.cash),
                          invest_text::decimal(point.securities)});
    const bool ascending = std::ranges::adjacent_find(wanted, std::greater_equal<>{}, &StoredPoint::day) == wanted.end();
    return under_write_lock(db, [&]() -> Status {
        if (!ascending) return rewrite_history(db, account, wanted);
        KRV_TRY(HistoryChanges changes, changes_to(db, account, wanted));
        return write_changes(db, account, wanted, changes);
    });
}

Result<std::vector<HistoryPoint>> load_history(Connection& db, std::string_view account) {
    return query_all(
        db, "SELECT day, cash, securities FROM invest_history WHERE account = ? ORDER BY day",
        [](const Statement& row) -> Result<HistoryPoint> {
            KRV_TRY(auto columns, (read_columns<std::string_view, std::string_view, std::string_view>(row)));
            const auto [day, cash, securities] = columns;
            HistoryPoint point;
            KRV_TRY(point.day, notation::parse_day(day));
            point.cash = invest_text::read_decimal_or(cash, Decimal());
            point.securities = invest_text::read_decimal_or(securities, Decimal());
            return point;
        },
        account);
}

namespace {

// What account_securities answers, the history table known to exist.
Status add_account_securities(Connection& db, std::string_view account, const std::string& through, Decimal& total) {
    KRV_TRY(auto rows, query_rows<std::string>(
                           db, "SELECT securities FROM invest_history WHERE account = ? AND day <= ? ORDER BY day DESC LIMIT 1",
                           account, through));
    if (!rows.empty()) KRV_CHECK(add_stored(total, std::get<0>(rows.front())));
    return {};
}

}  // namespace

Result<Decimal> account_securities(Connection& db, std::string_view account, Day day) {
    KRV_TRY(bool has_table, history_table_exists(db));
    Decimal total;
    if (has_table) KRV_CHECK(add_account_securities(db, account, notation::day_text(day), total));
    return total;
}

Result<std::optional<Decimal>> securities_value(Connection& db, std::string_view folder, Day day) {
    KRV_TRY(auto ids, linked_accounts(db, folder));
    if (!ids) return std::optional<Decimal>();
    const std::string through = notation::day_text(day);
    Decimal total;
    for (const std::string& id : *ids) KRV_CHECK(add_account_securities(db, id, through, total));
    return std::optional<Decimal>(total);
}

Result<Holdings> load_holdings(Connection& db, std::string_view folder) {
    KRV_TRY(auto ids, linked_accounts(db, folder));
    Holdings holdings;
    if (!ids) return holdings;
    holdings.linked = true;
    for (const std::string& id : *ids) {
        KRV_TRY(auto rows, (query_rows<std::string, std::string>(
                               db, "SELECT day, securities FROM invest_history WHERE account = ? ORDER BY day", id)));
        auto& days = holdings.accounts.emplace_back();
        days.reserve(rows.size());
        for (auto& [d, value] : rows) days.emplace_back(std::move(d), std::move(value));
    }
    return holdings;
}

Result<std::optional<Decimal>> value_on(const Holdings& holdings, Day day) {
    if (!holdings.linked) return std::optional<Decimal>();
    const std::string through = notation::day_text(day);
    Decimal total;
    for (const auto& days : holdings.accounts) {
        auto after = std::upper_bound(days.begin(), days.end(), through,
                                      [](const std::string& d, const auto& row) { return d < row.first; });
        if (after != days.begin()) KRV_CHECK(add_stored(total, std::prev(after)->second));
    }
    return std::optional<Decimal>(total);
}

}  // namespace korvelin::store::invest_history
