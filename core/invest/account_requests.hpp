#pragma once
// The broker's accounts, what an account holds now, and its operations page by page.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "base/moment.hpp"
#include "base/result.hpp"
#include "invest/api.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::api {

// One page of operations and where the next one starts, if there is one.
struct OperationsPage {
    std::vector<store::InvestOperation> operations;
    std::optional<std::string> next_cursor;
};

Result<std::vector<store::InvestAccount>> get_accounts(ApiCall& api);
Result<store::PortfolioSnapshot> get_portfolio(ApiCall& api, const std::string& account_id);
// Every operation of the account between the two instants, over all pages; nothing
// when any page fails, names another account, or past 1000 pages or a million operations.
Result<std::vector<store::InvestOperation>> get_operations(ApiCall& api, const std::string& account_id, Moment from,
                                                           Moment to);

// None for an item without an id.
std::optional<store::InvestAccount> read_account(const nlohmann::json& item);
// None for an item without an instrument uid. Fails on an amount that is there but
// cannot be read.
Result<std::optional<store::InvestPosition>> read_position(const nlohmann::json& item);
Result<store::PortfolioSnapshot> read_portfolio(const nlohmann::json& answer);
// Fails on an item without a readable date: that operation cannot be placed in time;
// on an amount or count that cannot be read, a count past reason or a sum no ledger
// can post; and on a next cursor longer than 4 KiB.
Result<OperationsPage> read_operations_page(const nlohmann::json& answer);

}  // namespace korvelin::invest::api
