#include "store/opener.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace korvelin::store {

// Declared as WriteKey's friend only: nothing outside this file reaches it.
Status roll_back_hot_journal(const std::filesystem::path& database);

Status roll_back_hot_journal(const std::filesystem::path& database) {
    struct stat status {};
    if (::lstat(database.c_str(), &status) != 0 && errno == ENOENT) return {};
    KRV_TRY(Connection db, Connection::open(database, OpenMode::existing, WriteKey()));
    KRV_CHECK(db.set_busy_timeout(schema::kBusyTimeout));
    // Any read takes the shared lock, and a writer takes it only after the playback.
    KRV_TRY(Statement stmt, db.prepare("PRAGMA schema_version"));
    KRV_TRY(bool row, stmt.step());
    (void)row;
    return {};
}

namespace {

// One open by `once`, and when it meets a journal left hot, the roll-back and one more.
Result<Connection> recovering(const std::function<Result<Connection>(const std::filesystem::path&)>& once,
                              const std::function<Status(const std::filesystem::path&)>& recover,
                              const std::filesystem::path& database) {
    Result<Connection> opened = once(database);
    if (opened || !schema::met_hot_journal(opened.failure())) return opened;
    KRV_CHECK(recover(database));
    return once(database);
}

}  // namespace

Opener::Opener(Real)
    : read_once(schema::open), write(schema::open_rw), recover(roll_back_hot_journal), as_is_once(schema::open_as_is) {}

Opener real_opener() { return Opener(Opener::Real{}); }

Result<Connection> Opener::read(const std::filesystem::path& database) const {
    return recovering(read_once, recover, database);
}

Result<Connection> Opener::as_is(const std::filesystem::path& database) const {
    return recovering(as_is_once, recover, database);
}

}  // namespace korvelin::store
