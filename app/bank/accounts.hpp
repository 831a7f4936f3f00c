#pragma once
// The bank's accounts that the store does not know yet, as the bank's own page lists
// them, and the first statement of such an account.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bank/fetch.hpp"
#include "bank/site.hpp"
#include "base/day.hpp"
#include "base/result.hpp"
#include "records/bank_account.hpp"

namespace korvelin::bank::accounts {

using records::BankAccount;

// On the exact texts: an id of 6 to 20 ASCII digits, a name of at most 100 characters,
// a currency empty or of three capitals A–Z, the kind "Saving" or "Current".
bool is_valid_account(const BankAccount& account);

// The accounts whose id is none of `known`, byte for byte, in their order.
std::vector<BankAccount> drop_known(std::vector<BankAccount> accounts, const std::set<std::string>& known);

// The page's answer read as a list of accounts ("список счетов: {reason}") and
// refused whole when one entry breaks the rules.
Result<std::vector<BankAccount>> read_page_list(const nlohmann::json& answer);

// The page's valid accounts of which the store holds no statement.
Result<std::vector<BankAccount>> accounts_task(const Connector& connector, const BankSite& site);

// One statement of the account `number` from `from` to `today`, titled
// "{name} · с {from}"; past the window check it always answers a reply.
Result<ImportReply> fetch_account_task(const Connector& connector, const BankSite& site, std::string_view number,
                                       std::string_view name, Day from, Day today);

}  // namespace korvelin::bank::accounts
