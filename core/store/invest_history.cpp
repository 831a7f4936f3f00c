#include "store/invest_history.hpp"

#include <algorithm>
#include <tuple>

#include "fmt/day.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::invest_history {
namespace {

// Broker ids linked to the folder; none at all when the history table is missing.
Result<std::optional<std::vector<std::string>>> linked_accounts(Connection& db, std::string_view folder) {
    KRV_TRY(bool has_table,
            query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'invest_history')"));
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

}  // namespace

Result<std::optional<Day>> last_candle_day(Connection& db, std::string_view instrument) {
    KRV_TRY(auto rows, query_rows<std::optional<std::string>>(
                           db, "SELECT MAX(day) FROM invest_candle WHERE instrument = ?", instrument));
    if (rows.empty() || !std::get<0>(rows.front())) return std::optional<Day>();
    KRV_TRY(Day last, fmt::parse_day(*std::get<0>(rows.front())));
    return std::optional<Day>(last);
}

Status save_candles(Connection& db, std::string_view instrument, const std::vector<Candle>& candles) {
    return under_write_lock(db, [&]() -> Status {
        KRV_TRY(Statement insert, db.prepare("INSERT OR REPLACE INTO invest_candle(instrument, day, close) VALUES (?, ?, ?)"));
        for (const Candle& candle : candles) {
            KRV_CHECK(insert.bind_all(instrument, fmt::day_text(candle.day), invest_text::decimal(candle.close)));
            KRV_CHECK(insert.run());
            KRV_CHECK(insert.reset());
        }
        return {};
    });
}

Result<std::map<Day, Decimal>> load_candles(Connection& db, std::string_view instrument) {
    KRV_TRY(auto rows, (query_rows<std::string, std::string>(
                           db, "SELECT day, close FROM invest_candle WHERE instrument = ?", instrument)));
    std::map<Day, Decimal> closes;
    for (const auto& [day_text, close_text] : rows) {
        KRV_TRY(Day day, fmt::parse_day(day_text));
        KRV_TRY(Decimal close, invest_text::read_decimal(close_text).context("цена бумаги: "));
        closes.insert_or_assign(day, close);
    }
    return closes;
}

Status replace_history(Connection& db, std::string_view account, const std::vector<HistoryPoint>& points) {
    return under_write_lock(db, [&]() -> Status {
        KRV_CHECK(db.execute("DELETE FROM invest_history WHERE account = ?", account));
        KRV_TRY(Statement insert,
                db.prepare("INSERT INTO invest_history(account, day, cash, securities) VALUES (?, ?, ?, ?)"));
        for (const HistoryPoint& point : points) {
            KRV_CHECK(insert.bind_all(account, fmt::day_text(point.day), invest_text::decimal(point.cash),
                                      invest_text::decimal(point.securities)));
            KRV_CHECK(insert.run());
            KRV_CHECK(insert.reset());
        }
        return {};
    });
}

Result<std::vector<HistoryPoint>> load_history(Connection& db, std::string_view account) {
    return query_all(
        db, "SELECT day, cash, securities FROM invest_history WHERE account = ? ORDER BY day",
        [](const Statement& row) -> Result<HistoryPoint> {
            KRV_TRY(auto columns, (read_columns<std::string_view, std::string_view, std::string_view>(row)));
            const auto [day, cash, securities] = columns;
            HistoryPoint point;
            KRV_TRY(point.day, fmt::parse_day(day));
            point.cash = invest_text::read_decimal_or(cash, Decimal());
            point.securities = invest_text::read_decimal_or(securities, Decimal());
            return point;
        },
        account);
}

Result<std::optional<Decimal>> securities_value(Connection& db, std::string_view folder, Day day) {
    KRV_TRY(auto ids, linked_accounts(db, folder));
    if (!ids) return std::optional<Decimal>();
    const std::string through = fmt::day_text(day);
    Decimal total;
    for (const std::string& id : *ids) {
        KRV_TRY(auto rows, query_rows<std::string>(
                               db, "SELECT securities FROM invest_history WHERE account = ? AND day <= ? ORDER BY day DESC LIMIT 1",
                               id, through));
        if (!rows.empty()) KRV_CHECK(add_stored(total, std::get<0>(rows.front())));
    }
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
    const std::string through = fmt::day_text(day);
    Decimal total;
    for (const auto& days : holdings.accounts) {
        auto after = std::upper_bound(days.begin(), days.end(), through,
                                      [](const std::string& d, const auto& row) { return d < row.first; });
        if (after != days.begin()) KRV_CHECK(add_stored(total, std::prev(after)->second));
    }
    return std::optional<Decimal>(total);
}

}  // namespace korvelin::store::invest_history
