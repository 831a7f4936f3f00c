#include "store/invest_history.hpp"

#include <algorithm>
#include <tuple>

#include "fmt/day.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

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
