#pragma once
// The independent pieces the overview is assembled from: the day's central-bank rates,
// capital rows per currency, category rows, the all-time count of own transfers
// without a second side, the statement span of each listed account and the names used
// both for an account and for a counterparty. All of them only read.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/overview.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::category {
struct Categories;
}
namespace korvelin::ledger {
struct Book;
struct LedgerOp;
}

namespace korvelin::view::overview {

// Currency -> roubles for one unit, ascending by code; "RUB" is always there at 1.
using DayRates = std::map<std::string, Decimal>;

// Account folder -> (first covered day, last covered day); the folders are borrowed
// from the account rows, which must outlive the map.
using CoverageMap = std::unordered_map<std::string_view, std::pair<Day, Day>>;

// The rate of one currency on the day: 1 for the rouble, else the latest stored day on
// or before it; none without one.
std::optional<std::pair<std::string, Decimal>> rate_entry(const ledger::Book& book, Day day,
                                                           std::string_view currency);
// Every currency of the book's operations and the rouble that has a rate on the day.
DayRates day_rates(const ledger::Book& book, Day day);
// Every rate but the rouble's, rounded half to even to four places, written with the
// digits it has: 92.12345 -> "92.1234", 92.5 -> "92.5".
std::map<std::string, std::string, std::less<>> rates_text(const DayRates& rates);

// The amount times the currency's rate, rounded half to even to kopecks; none
// without a rate.
std::optional<Decimal> rub_value(const DayRates& rates, std::string_view currency, const Decimal& amount);

records::CurrencyTotal currency_total(const DayRates& rates, const std::pair<std::string, Decimal>& sum);

// `party_named`: the category names that operations took from their counterparty.
records::CategorySum category_sum(const category::Categories& categories,
                                  const std::set<std::string, std::less<>>& party_named,
                                  const std::pair<std::string, Decimal>& sum);

// The operations of group "без пары" whose party is not an untracked own account.
std::uint64_t unpaired_in(const ledger::Book& book, const std::vector<ledger::LedgerOp>& ops);

struct UnpairedTotal {
    std::uint64_t count = 0;
    Day since;
};

// Own transfers without their second side from the book's first operation (by date;
// today for an empty book) to today; transfers with an untracked own account are
// counted elsewhere and left out.
UnpairedTotal unpaired_count(const ledger::Book& book, Day today);

// Rows whose days do not read are left out; a later row of one folder replaces an
// earlier one.
CoverageMap coverage_by_account(const std::vector<records::AccountRow>& rows);

// The party labels that are also account names, ascending, each once.
Result<std::vector<std::string>> account_labels(store::Connection& db);

}  // namespace korvelin::view::overview
