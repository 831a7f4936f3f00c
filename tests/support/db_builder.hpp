#pragma once
// Databases for tests, built by the program's own schema steps.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/sqlite.hpp"

namespace korvelin::testing {

// Creates (or brings forward) the database file at `path` to schema `version`: the
// base tables, then steps 1..version with their seeding, exactly as a writing open
// would. A version above the current one, or a negative one, gives the current schema
// with that number stamped into user_version. Throws on failure.
void make_db_at_version(const std::filesystem::path& path, std::int64_t version);

// Builds the database at `version`, runs `setup` on it (any SQL, foreign keys on),
// then opens it with the program's writing open, which applies the remaining steps.
// Throws with the open's message when it fails.
store::Connection upgrade_from(const std::filesystem::path& path, std::int64_t version, std::string_view setup);

// A writing connection with foreign keys on and no migration: for setting up rows.
store::Connection open_plain(const std::filesystem::path& path);
// Runs a batch on a connection; throws with the database's text on failure.
void exec_sql(store::Connection& db, std::string_view sql);
// The first column of the first row as an integer; throws on failure.
std::int64_t query_int(store::Connection& db, std::string_view sql);
// The first column of the first row as text; throws on failure.
std::string query_text(store::Connection& db, std::string_view sql);
// The stored user_version, read on a connection of its own.
std::int64_t user_version(const std::filesystem::path& path);
// The file's bytes, for checks that nothing was written.
std::string file_bytes(const std::filesystem::path& path);

}  // namespace korvelin::testing
