#include "store/schema.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <chrono>
#include <system_error>

#include "base/file_write.hpp"
#include "store/category.hpp"
#include "store/import/fingerprint_migration.hpp"

namespace korvelin::store::schema {
namespace {

Status refuse_newer(Connection& db) {
    KRV_TRY(std::uint64_t stored, version(db));
    if (stored > kSchemaVersion) return fail(newer_version_text(stored));
    return {};
}

// SQLite would create the file readable by everyone; an empty file made here first is
// the user's alone, and its journals take the same mode from it.
Status create_private_file(const std::filesystem::path& path, const files::Writer& writer) {
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600};
    KRV_CHECK(writer.write(path, {}, fresh).context("база: "));
    return {};
}

}  // namespace

std::string newer_version_text(std::uint64_t stored) {
    return ::fmt::format(
        "база обновлена более новой версией Корвелина (схема {}, эта версия знает до {}) — "
        "закройте это окно и откройте новую",
        stored, kSchemaVersion);
}

Result<std::uint64_t> version(Connection& db) {
    KRV_TRY(Statement stmt, db.prepare("PRAGMA user_version"));
    if (stmt.parameter_count() != 0) return fail(db_error("у запроса версии есть параметры"));
    KRV_TRY(bool row, stmt.step());
    if (!row) return fail(db_error("запрос версии не вернул строки"));
    KRV_TRY(std::int64_t stored, stmt.get<std::int64_t>(0));
    return static_cast<std::uint64_t>(stored);
}

Result<std::int64_t> data_version(Connection& db) {
    KRV_TRY(Statement stmt, db.prepare("PRAGMA data_version"));
    KRV_TRY(bool row, stmt.step());
    if (!row) return fail(db_error("запрос версии данных не вернул строки"));
    return stmt.get<std::int64_t>(0);
}

bool met_hot_journal(const Error& error) { return error.code == SQLITE_READONLY_ROLLBACK; }

Result<Connection> open(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return fail("база не создана: krv import statement/");
    KRV_TRY(Connection db, Connection::open_read_only(path));
    KRV_CHECK(db.set_busy_timeout(kBusyTimeout));
    KRV_CHECK(refuse_newer(db));
    return db;
}

Result<Connection> open_as_is(const std::filesystem::path& path) {
    KRV_TRY(Connection db, Connection::open_read_only(path));
    KRV_CHECK(db.set_busy_timeout(kBusyTimeout));
    // Any other failure is its user's to meet, as the copy meets a file that is no database.
    if (Result<std::uint64_t> read = version(db); !read && met_hot_journal(read.failure())) return read.failure();
    return db;
}

Result<Connection> open_rw(const std::filesystem::path& path, const files::Writer& writer, const WriteKey& key) {
    KRV_CHECK(writer.make_folder(path.parent_path()).context("папка базы: "));
    KRV_CHECK(create_private_file(path, writer));
    KRV_TRY(Connection db, Connection::open(path, OpenMode::read_write, key));
    KRV_CHECK(db.set_busy_timeout(kBusyTimeout));
    KRV_CHECK(db.exec("PRAGMA foreign_keys = ON;"));
    // A newer database is refused before the base tables run: it is never written.
    KRV_CHECK(refuse_newer(db));
    KRV_CHECK(db.exec(base_text()));
    KRV_CHECK(migrate(db, kSchemaVersion));
    return db;
}

namespace {

// The rows whose fingerprint could not be reproduced stay as they were: the log says how many.
Status fingerprints_at_kopecks(Connection& db) {
    KRV_TRY(const import::FingerprintsRewritten done, import::fingerprints_at_kopecks(db));
    if (done.kept > 0)
        std::fprintf(stderr, "korvelin: миграция базы 16: отпечатков переписано %llu, оставлено как были %llu\n",
                     static_cast<unsigned long long>(done.rewritten), static_cast<unsigned long long>(done.kept));
    return {};
}

}  // namespace

Status migrate(Connection& db, std::uint64_t target) {
    if (target > kSchemaVersion) target = kSchemaVersion;
    for (;;) {
        KRV_TRY(Transaction tx, Transaction::begin(db, TxBehavior::immediate));
        // Read under the write lock: another connection may have applied steps meanwhile.
        KRV_TRY(std::uint64_t current, version(db));
        if (current > kSchemaVersion) return fail(newer_version_text(current));
        if (current >= target) return {};  // nothing written; the guard rolls back
        std::uint64_t step = current + 1;
        if (!db.exec(step_text(step))) return fail(::fmt::format("миграция базы {}: {}", step, db.error_text()));
        if (step == 3) KRV_CHECK(store::category::seed(db));
        if (step == 4) KRV_CHECK(store::category::seed_supplement(db));
        if (step == 16) KRV_CHECK(fingerprints_at_kopecks(db));
        KRV_CHECK(db.exec(::fmt::format("PRAGMA user_version = {}", step)));
        KRV_CHECK(tx.commit());
    }
}

}  // namespace korvelin::store::schema
