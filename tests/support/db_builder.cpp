/*
 * Creates test databases at a chosen schema version and offers small helpers that query them or
 * read the file. Failed results go through one unwrapping call, so a broken fixture stops the test
 * at once.
 */
#include "support/db_builder.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {
namespace {

}  // namespace

store::Connection open_plain(const std::filesystem::path& path) {
    // A bare file name has no parent directory to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    store::Connection db = must(store::Connection::open(path, store::OpenMode::read_write, testing::write_key()));
    // SQLite keeps this setting per connection, not in the file, so each open must turn it on
    // again.
    must(db.exec("PRAGMA foreign_keys = ON;"));
    return db;
}

void make_db_at_version(const std::filesystem::path& path, std::int64_t version) {
    store::Connection db = open_plain(path);
    must(db.exec(store::schema::base_text()));
    // The sign is tested before the cast, which would turn -1 into a huge number.
    bool in_range = version >= 0 && static_cast<std::uint64_t>(version) <= store::schema::kSchemaVersion;
    must(store::schema::migrate(db, in_range ? static_cast<std::uint64_t>(version) : store::schema::kSchemaVersion));
    // Stamped last, after the migration has run, so only the number is out of range and the tables
    // are those of the current schema.
    if (!in_range) must(db.exec(::fmt::format("PRAGMA user_version = {}", version)));
}

store::Connection upgrade_from(const std::filesystem::path& path, std::int64_t version, std::string_view setup) {
    make_db_at_version(path, version);
    {
        // The scope closes this connection before the migrating open below starts on the same
        // file.
        store::Connection db = open_plain(path);
        must(db.exec(setup));
    }
    return must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
}

void exec_sql(store::Connection& db, std::string_view sql) { must(db.exec(sql)); }

std::int64_t query_int(store::Connection& db, std::string_view sql) {
    store::Statement stmt = must(db.prepare(sql));
    // A step that yields false means the query returned no row, which is an error here and not a
    // zero.
    if (!must(stmt.step())) throw std::runtime_error(::fmt::format("no row: {}", sql));
    return must(stmt.get<std::int64_t>(0));
}

std::string query_text(store::Connection& db, std::string_view sql) {
    store::Statement stmt = must(db.prepare(sql));
    if (!must(stmt.step())) throw std::runtime_error(::fmt::format("no row: {}", sql));
    return must(stmt.get<std::string>(0));
}

std::int64_t user_version(const std::filesystem::path& path) {
    store::Connection db = must(store::Connection::open_read_only(path));
    return query_int(db, "PRAGMA user_version");
}

std::string file_bytes(const std::filesystem::path& path) {
    // Binary mode keeps line ends untranslated, so the bytes compare exactly.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace korvelin::testing
