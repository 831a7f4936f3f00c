#pragma once
// The investment screen, from the database alone: the broker accounts, each account's
// positions of its latest stored day with their bond figures, the analytics block and
// the daily history. It never calls the broker and writes nothing. It lives beside the
// views because it places the individual-investment-account block among its analytics.
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "records/invest_view.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
class Statement;
}  // namespace korvelin::store
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view {

inline constexpr const char* kTokenPlace = "хранилище секретов системы";

// One row of the position query, in its column order.
struct PositionColumns {
    std::string uid;
    std::string ticker;  // "" when the instrument is not stored
    std::string name;    // the uid when the instrument is not stored
    std::string kind;
    std::string quantity;
    std::optional<std::string> price;
    std::optional<std::string> nkd;
    std::optional<std::string> average;
    std::optional<std::string> yield;
    std::string currency;
    std::optional<std::string> maturity;
    std::string class_code;  // "" when the instrument is not stored
};

Result<PositionColumns> position_row(const store::Statement& row);
std::vector<records::InvestAccountRow> account_rows(const std::vector<store::InvestAccount>& accounts);
std::vector<store::InvestOperation> instrument_operations(const std::vector<store::InvestOperation>& operations,
                                                          const std::string& uid);
// Larger value first; meant for a stable sort.
bool positions_order(const records::PositionRow& a, const records::PositionRow& b);

Result<records::InvestView> invest_view(store::Connection& db, const korvelin::ledger::Book& book, bool connected, Day today);

}  // namespace korvelin::view
