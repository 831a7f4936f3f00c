#pragma once
// One statement file from the inbox all the way into the database and the account's
// folder. Every refusal is the user's message and leaves the file where it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"
#include "store/import/save.hpp"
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

// What the database half of an import leaves for moving its file.
struct StoredStatement {
    std::string account;
    std::filesystem::path filing;  // the registry's filing path
    std::string sha256;
    std::filesystem::path chosen;  // where the new row says the original lies
    std::size_t chosen_n = 0;      // its place among the filing path's candidate names
    // A known file: where the stored row keeps its original, when that is a plain
    // path under the statements folder.
    std::optional<std::filesystem::path> recorded;
    store::import::SaveOutcome saved;
};

// Totals, account, currency, filing name and the store: everything but the file,
// whose bytes have the digest `sha256`. Inside the caller's transaction when one is
// open (begun IMMEDIATE): the caller commits, and only then places the file.
Result<StoredStatement> store_parsed_statement(const std::filesystem::path& file, std::string sha256,
                                               const statement::Statement& statement,
                                               const registry::Registry& registry, store::Connection& db);

// Moves the file where the committed rows expect it; a known file goes back to the
// place its row records when nothing lies there. Every other copy of it waiting in the
// inbox is then removed: its bytes are stored and filed.
Result<ImportOutcome> place_statement_file(const std::filesystem::path& file, const StoredStatement& stored,
                                           store::Connection& db);

// Both halves, outside any transaction: the file moves after the statement is
// committed, so that a crash in between leaves a file that imports again as known
// and is then moved.
Result<ImportOutcome> import_parsed_statement(const std::filesystem::path& file,
                                              const statement::Statement& statement,
                                              const registry::Registry& registry, store::Connection& db);

}  // namespace korvelin::import
