#pragma once
// Opening the database file: read-only for reading commands, for writing (with every
// pending schema step applied) for writing commands. A connection lives for one command.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "store/schema_text.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::schema {

// Read-only; refuses a missing file ("база не создана: …") and a newer schema.
// An older database is returned as it is.
Result<Connection> open(const std::filesystem::path& path);
// Creates the folder and the file when missing (through `writer`), switches foreign keys
// on, runs the base tables and every pending step: the result is at kSchemaVersion.
Result<Connection> open_rw(const std::filesystem::path& path, const files::Writer& writer);
// Read-only and as it is, whatever its schema: the source of a copy. Read once on
// opening, so that a hot journal is met, and rolled back, here.
Result<Connection> open_as_is(const std::filesystem::path& path);
// Rolls back a journal a crash left hot: the existing database opened for writing (never
// created), read once, closed. A read-only connection cannot roll it back and meets
// every read refused until a writer does. Nothing to do when there is no database.
Status roll_back_hot_journal(const std::filesystem::path& path);
// A read-only connection's read refused for a hot journal: true once it was rolled back,
// so the read is worth trying again.
bool rolled_back_for(const Error& error, const std::filesystem::path& path);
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
