#pragma once
// Opening the database file: read-only for reading commands, for writing (with every
// pending schema step applied) for writing commands. A connection lives for one command.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "store/schema_text.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::schema {

// How long a connection waits for another's lock before it gives up.
inline constexpr std::chrono::seconds kBusyTimeout{15};

// Read-only; refuses a missing file ("база не создана: …") and a newer schema.
// An older database is returned as it is. A journal a crash left hot is met and refused
// (met_hot_journal): a read-only connection cannot roll it back. Opener::read has it
// rolled back through the opener's recover and opens again.
Result<Connection> open(const std::filesystem::path& path);
// Creates the folder and the file when missing (through `writer`), switches foreign keys
// on, runs the base tables and every pending step: the result is at kSchemaVersion.
Result<Connection> open_rw(const std::filesystem::path& path, const files::Writer& writer, const WriteKey& key);
// Read-only and as it is, whatever its schema: the source of a copy. Read once on
// opening, so that a hot journal is met (and refused, as `open` refuses it) here.
Result<Connection> open_as_is(const std::filesystem::path& path);
// Whether `error` is a read-only connection's meeting a journal left hot by a crash.
bool met_hot_journal(const Error& error);
// PRAGMA user_version, read as unsigned: a negative stored value counts as newer.
Result<std::uint64_t> version(Connection& db);
// PRAGMA data_version: two reads on one connection differ only when another connection
// (of this process or another) committed between them; its own commits never count.
Result<std::int64_t> data_version(Connection& db);
// Applies the steps above the stored version up to `target`, each in its own
// transaction. Every step takes the write lock first and reads the version again
// under it, so two connections migrating one file never both apply a step.
// open_rw uses kSchemaVersion; tests build older databases with a lower target.
Status migrate(Connection& db, std::uint64_t target);
// The refusal of a database written by a newer version.
std::string newer_version_text(std::uint64_t stored);

}  // namespace korvelin::store::schema
