#pragma once
// One statement file from the inbox all the way into the database and the account's
// folder. Every refusal is the user's message and leaves the file where it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "base/result.hpp"
#include "store/import/statement.hpp"
#include "store/sqlite.hpp"

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::import {

struct ImportOutcome {
    std::string account;  // the registry account's name
    std::string target;   // filing path relative to the statements folder
    std::uint64_t added = 0;
    std::uint64_t replaced = 0;
    std::optional<Day> snapshot;
    bool known = false;  // the same file was stored before: nothing written
};

// Parses the file, then import_parsed_statement.
Result<ImportOutcome> import_statement_file(const std::filesystem::path& file, const registry::Registry& registry,
                                            store::Connection& db);

// Everything after parsing: totals, account, currency, digest, filing name, store,
// and the move of the file into place (after the statement is committed, so that a
// crash in between leaves a file that imports again as known and is then moved).
Result<ImportOutcome> import_parsed_statement(const std::filesystem::path& file,
                                              const store::import::Statement& statement,
                                              const registry::Registry& registry, store::Connection& db);

}  // namespace korvelin::import
