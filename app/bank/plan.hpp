#pragma once
// Which statements to order from the bank: for every contract of the bank's accounts,
// one from the last day its latest stored statement covers up to today. Derived afresh
// from the store each time; only the agreement number read from a filed statement is
// kept, by the running program, while the file stays as it was read
// (bank/agreement_numbers.*).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bank/agreement_numbers.hpp"
#include "bank/site.hpp"
#include "base/day.hpp"
#include "base/result.hpp"
#include "context/context.hpp"
#include "records/bank_entry.hpp"
#include "registry/registry.hpp"
#include "store/sqlite.hpp"

namespace korvelin::bank::plan {

using records::FetchJob;

struct BankPlan {
    std::vector<FetchJob> jobs;
    std::vector<std::string> skipped;  // one text per contract that can't be planned
};

// The latest stored statement of one contract.
struct LatestStatement {
    std::string contract;
    std::string account;     // folder
    std::string covered_to;  // "%Y-%m-%d", as stored
    std::optional<std::string> file_path;  // relative to the data folder
    std::int64_t id = 0;
    std::string file_sha256;

    bool operator==(const LatestStatement&) const = default;
};

// Where the statements' files lie (`data_root`), how they are read, and the numbers the
// program keeps of them.
struct StatementFiles {
    std::filesystem::path data_root;
    pdf::ReadPdf read;
    agreement::KeptNumbers& kept;
};

// On a read-only connection of its own, with the context's today.
Result<BankPlan> load(const context::Context& context, const BankSite& site, agreement::KeptNumbers& kept);
Result<BankPlan> plan(store::Connection& db, const registry::Registry& registry, std::string_view bank, Day today,
                      const StatementFiles& files);

// Of every contract its statement with the latest `covered_to` (the higher id on a tie),
// kept when that statement's account is of `bank`; by account folder, then id. Found
// contract by contract, never by a pass over every statement: the contracts one after
// another through the index by contract (each the least above the one before), and each
// one's latest statement at the end of its entries in the index by contract and last
// day; both a few searches a contract, whatever the number of statements.
inline constexpr std::string_view kLatestStatements =
    "WITH RECURSIVE contracts(contract) AS ("
    "SELECT (SELECT MIN(contract) FROM statement) "
    "UNION ALL SELECT (SELECT MIN(contract) FROM statement WHERE contract > contracts.contract) FROM contracts "
    "WHERE contracts.contract IS NOT NULL) "
    "SELECT s.contract, s.account, s.covered_to, s.file_path, s.id, s.file_sha256 FROM contracts "
    "JOIN statement s ON s.id = (SELECT id FROM statement WHERE contract = contracts.contract "
    "ORDER BY covered_to DESC, id DESC LIMIT 1) "
    "JOIN account a ON a.folder = s.account WHERE a.bank = ?1 ORDER BY s.account, s.id";
Result<std::vector<LatestStatement>> latest_statements(store::Connection& db, std::string_view bank);
Result<LatestStatement> read_latest_row(const store::Statement& row);

// The agreement number printed in the row's statement file (`file_path` under the data
// folder): none when the statement has none or an empty one; the reader's or the parser's
// message when the file can't be read or is not the one the row's hash names
// (agreement::changed_file_text). Read once while the file stays as it was read.
Result<std::optional<std::string>> statement_number(const StatementFiles& files, const LatestStatement& row);

// The agreement numbers of the bank's latest statements, whatever the registry says;
// rows without a readable number are left out.
Result<std::set<std::string>> known_numbers(store::Connection& db, std::string_view bank, const StatementFiles& files);
std::set<std::string> collect_known_numbers(const std::vector<LatestStatement>& rows, const StatementFiles& files);

// The first job of that account folder.
std::optional<FetchJob> find_job(const std::vector<FetchJob>& jobs, std::string_view account);

}  // namespace korvelin::bank::plan
