#pragma once
// One statement file from the inbox all the way into the database and the account's
// folder. Every refusal is the user's message and leaves the file where it was.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/file_read.hpp"
#include "base/result.hpp"
#include "bankfiles/table.hpp"
#include "base/writer.hpp"
#include "pdf/reader.hpp"
#include "statement/statement.hpp"
#include "store/import/save.hpp"
#include "store/opener.hpp"
#include "store/paths.hpp"
#include "store/sqlite.hpp"

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::import {

// What an import works with besides its statement: the data folder it files under, the
// writer its files go through, the opener of its database and the key its writing
// connections take (store/write_key.hpp: none is made without one), the local time
// stamped on its rows, and the readers of its PDF and of its table file (the program's
// read in a child process under limits).
struct Effects {
    store::DataFolder data;
    files::Writer writer;
    store::Opener opener;
    const store::WriteKey& key;  // the guard's, alive while the import runs
    std::chrono::local_seconds now{};
    pdf::ReadPdf read_pdf;
    bankfiles::ReadTable read_table;
};

struct ImportOutcome {
    std::string account;  // the registry account's name
    std::string folder;   // and its folder
    std::string target;   // filing path relative to the statements folder
    std::uint64_t added = 0;
    std::uint64_t replaced = 0;
    std::optional<Day> snapshot;
    bool known = false;  // the same file was stored before: nothing written
    statement::Level level = statement::Level::printed;
    // Statements of the account stored unchecked before that this one's arrival joined.
    std::uint64_t raised = 0;
};

// A statement file of the inbox as the import read it: its name there, its bytes, and
// the file they were read from, still held (none when that is not known). The bytes are
// what is filed; the inbox name goes only while it still leads to that file.
struct ReadStatementFile {
    std::filesystem::path path;
    std::string_view bytes;
    std::optional<files::HeldFile> file;
};

// What the database half of an import leaves for placing its file.
struct StoredStatement {
    std::string account;
    std::string folder;
    std::filesystem::path filing;  // the registry's filing path
    std::string sha256;
    std::filesystem::path chosen;  // where the new row says the original lies
    std::size_t chosen_n = 0;      // its place among the filing path's candidate names
    // A known file: where the stored row keeps its original, when that is a plain
    // path under the statements folder.
    std::optional<std::filesystem::path> recorded;
    store::import::SaveOutcome saved;
    statement::Level level = statement::Level::printed;
};

// Totals, account, currency, filing name and the store: everything but the file,
// whose bytes have the digest `sha256`. Inside the caller's transaction when one is
// open (begun IMMEDIATE): the caller commits, and only then places the file.
Result<StoredStatement> store_parsed_statement(const std::filesystem::path& file, std::string sha256,
                                               const statement::Statement& statement,
                                               const registry::Registry& registry, store::Connection& db,
                                               const Effects& effects);

// A statement file put where its rows expect it while its inbox name still holds it,
// so that rows not committed can leave everything as it was.
struct Placement {
    std::filesystem::path placed;                  // where the original now lies
    std::optional<std::filesystem::path> created;  // the name made for it there, if any
    std::vector<std::filesystem::path> folders;    // folders made for it, outermost first
};

// Inside the transaction that stores the rows: writes the bytes read where the rows
// expect them, created there anew and synced, the inbox name kept; a known file goes
// back to the place its row records when nothing lies there. The row follows a name
// taken meanwhile. What the inbox name leads to by now is never filed: the filed file
// holds the bytes whose digest the row keeps.
Result<Placement> place_statement_copy(const ReadStatementFile& file, const StoredStatement& stored,
                                       store::Connection& db, const Effects& effects);
// The rows were not committed: the name and the folders made for the file go again,
// through the effects' writer, as far as it manages.
void withdraw_placement(const Placement& placement, const Effects& effects);
// The rows are committed: the inbox name goes while it still leads to the file read, and
// every other copy of the bytes waiting in the inbox with it (they are stored and filed).
// Best effort: a copy that stays is removed by the next import of its bytes.
ImportOutcome finish_placement(const ReadStatementFile& file, const Placement& placement,
                               const StoredStatement& stored, const Effects& effects);

// Both of the above for rows committed already.
Result<ImportOutcome> place_statement_file(const ReadStatementFile& file, const StoredStatement& stored,
                                           store::Connection& db, const Effects& effects);

// Both halves, outside any transaction, for the file at `file` read whole once: it is
// placed after the statement is committed, so that a crash in between leaves a file that
// imports again as known and is then placed.
Result<ImportOutcome> import_parsed_statement(const std::filesystem::path& file,
                                              const statement::Statement& statement,
                                              const registry::Registry& registry, store::Connection& db,
                                              const Effects& effects);

}  // namespace korvelin::import
