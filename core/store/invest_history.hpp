#pragma once
// Daily closes of instruments and the daily history of each broker account (money by
// its operations, securities at the close), and from that history the value of the
// securities held on the broker accounts linked to a ledger account.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
class Statement;
}

namespace korvelin::store::invest_history {

// The latest stored candle day of the instrument; none without candles.
Result<std::optional<Day>> last_candle_day(Connection& db, std::string_view instrument);
// The same for many instruments through one statement made once.
Result<Statement> prepare_last_candle_day(Connection& db);
Result<std::optional<Day>> last_candle_day(Statement& prepared, std::string_view instrument);
// All or nothing; a candle of a stored day replaces it, and of two of one day in the
// list the later wins.
Status save_candles(Connection& db, std::string_view instrument, const std::vector<Candle>& candles);
// Day to close, ascending; a close that is no number fails the load.
Result<std::map<Day, Decimal>> load_candles(Connection& db, std::string_view instrument);
// load_candles of each of the instruments whose stored closes all read, in one pass
// over the table; one whose rows do not is left out, for load_candles to tell why.
Result<std::map<std::string, std::map<Day, Decimal>, std::less<>>> load_candles_of(
    Connection& db, const std::vector<std::string>& instruments);
// The account's whole history becomes `points`, or stays as it was when that fails
// (two points of one day among them).
Status replace_history(Connection& db, std::string_view account, const std::vector<HistoryPoint>& points);
// Ascending by day; cash or securities that are no number read as 0.
Result<std::vector<HistoryPoint>> load_history(Connection& db, std::string_view account);

// The broker account's securities at its latest history day on or before `day`; 0
// without such a day (or without the history table), or when the stored text is no number.
Result<Decimal> account_securities(Connection& db, std::string_view account, Day day);

// None without the history table or without a linked broker account; otherwise the
// sum of each linked account's latest value on or before the day (no such value, or
// one that is not a number, adds 0).
Result<std::optional<Decimal>> securities_value(Connection& db, std::string_view folder, Day day);

// The same history read once, for callers that ask for many days.
struct Holdings {
    bool linked = false;
    // Per linked broker account: (day text, securities text), ascending by day.
    std::vector<std::vector<std::pair<std::string, std::string>>> accounts;
};

Result<Holdings> load_holdings(Connection& db, std::string_view folder);
// What securities_value answers for the same rows.
Result<std::optional<Decimal>> value_on(const Holdings& holdings, Day day);

}  // namespace korvelin::store::invest_history
