#include "store/backup.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <system_error>
#include <vector>

#include "base/day.hpp"
#include "base/failure_words.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_read.hpp"
#include "base/file_write.hpp"
#include "base/move.hpp"
#include "base/unicode.hpp"
#include "store/checked_open.hpp"
#include "store/schema.hpp"

namespace korvelin::store::schema {
namespace {

namespace fs = std::filesystem;
namespace ch = std::chrono;

constexpr ch::seconds kCopyBusyTimeout{5};
constexpr std::size_t kBackupsKept = 10;
constexpr std::string_view kBackupPrefix = "korvelin-";

fs::path folder_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

fs::path version_file(const fs::path& db_path) { return folder_of(db_path) / "app-version"; }

bool metadata_readable(const fs::path& path, bool follow_links = true) {
    std::error_code ec;
    if (follow_links)
        (void)fs::status(path, ec);
    else
        (void)fs::symlink_status(path, ec);
    return !ec;
}

std::string errno_text(int error) { return words::system_failure(error); }

// Far beyond any version text: a longer file is no version record.
constexpr std::uint64_t kVersionFileMost = 4096;

// The recorded version, trimmed; the empty text when the file is missing, cannot be
// read, is too long or is no UTF-8. What is no regular file of the user's is refused:
// it is read neither now nor ever, and never replaced unseen.
Result<std::string> recorded_version(const fs::path& db_path) {
    Result<std::string> text = files::read_regular_file(version_file(db_path), kVersionFileMost);
    if (!text) {
        if (text.failure().code == 0) return fail("версия приложения: " + text.error());
        return std::string();
    }
    if (!unicode::is_valid_utf8(*text)) return std::string();
    return std::string(unicode::trim(*text));
}

Status write_version_file(const fs::path& db_path, std::string_view running, const files::Writer& writer) {
    const fs::path file = version_file(db_path);
    KRV_CHECK(writer.make_folder(file.parent_path()).context("папка данных: "));
    KRV_CHECK(writer.replace(file, std::as_bytes(std::span(running))).context("версия приложения: "));
    return {};
}

// "%Y%m%d-%H%M%S" of a local wall-clock time.
std::string stamp_text(ch::local_seconds now) {
    const ch::local_days days = ch::floor<ch::days>(now);
    const Day d{days};
    const ch::hh_mm_ss time{now - days};
    return ::fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                         static_cast<unsigned>(d.day()), time.hours().count(), time.minutes().count(),
                         time.seconds().count());
}

std::string exists_text(const fs::path& target) {
    return ::fmt::format("{} уже есть — не перезаписываю", target.string());
}

constexpr std::string_view kCopyPrefix = ".korvelin-copy-";

// Opened as the sweep and the backup open a copy: no link followed, no pipe waited on.
int open_copy(const fs::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A copy being made: its name, and the descriptor of the file made there, held from its
// making to its naming. The library writes the copy through a descriptor of its own, taken
// at the name; everything else reaches the copy through this one, never by its name
// again. Its lock tells the start's sweep that someone is still making it.
struct HeldCopy {
    fs::path path;
    std::unique_ptr<files::Descriptor> fd;
    struct stat made {};
};

// A name in `folder` that nothing holds yet, made empty and the user's alone, and
// locked. A sweep may take the name between its making and the lock: then the file
// locked is no longer the one at the name, and another name is tried.
Result<HeldCopy> fresh_copy(const fs::path& folder, const files::Writer& writer) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / ::fmt::format("{}{:08x}{:08x}", kCopyPrefix, random(), random());
        KRV_TRY(const files::WriteResult made,
                writer.write(name, {}, {.creation = files::Creation::exclusive, .mode = 0600}));
        if (made != files::WriteResult::written) continue;
        HeldCopy held{name, std::make_unique<files::Descriptor>(open_copy(name)), {}};
        struct stat named {};
        if (held.fd->valid() && ::flock(held.fd->get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(held.fd->get(), &held.made) == 0 && S_ISREG(held.made.st_mode) &&
            held.made.st_uid == ::geteuid() && held.made.st_nlink == 1 && held.made.st_size == 0 &&
            ::lstat(name.c_str(), &named) == 0 && same_file(held.made, named))
            return held;
    }
    return fail(errno_text(EEXIST));
}

// The name of the held copy, and its journal, gone: only while the name still leads to
// the file made for it, so nothing put there meanwhile is removed.
void drop_copy(const HeldCopy& held, const files::Writer& writer) {
    struct stat named {};
    if (::lstat(held.path.c_str(), &named) == 0 && same_file(held.made, named)) (void)writer.remove(held.path);
    const fs::path journal = held.path.string() + "-journal";
    if (::lstat(journal.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_uid == ::geteuid() &&
        named.st_nlink == 1)
        (void)writer.remove(journal);
}

// The library wrote the copy into the file it opened at the copy's name: that is the held
// file unless something took the name before, and then the held file is still empty.
Status holds_a_database(const HeldCopy& held) {
    static constexpr char kHeader[] = "SQLite format 3";  // with its closing NUL, 16 bytes
    char header[sizeof kHeader] = {};
    const ssize_t n = ::pread(held.fd->get(), header, sizeof header, 0);
    if (n == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kHeader, sizeof header) == 0) return {};
    return fail(::fmt::format("{} — копия не записалась: под её именем оказался другой файл", held.path.string()));
}

// The library's failure of the copy: a file its open refused is named with the reason.
std::string copy_failure(const Error& failure) {
    std::string_view text = failure.message;
    constexpr std::string_view kDatabase = "база: ";
    if (text.starts_with(kDatabase)) text.remove_prefix(kDatabase.size());
    return "копия базы: " + std::string(text);
}

// VACUUM INTO a fresh name of our own in the target's folder: a copy cut short never
// carries a backup's name, and no one else's file is ever written.
Status copy_through_temp(Connection& db, const fs::path& target, const files::Writer& writer) {
    // The library opens the copy as it opened the database, refusing a link anywhere in
    // its path: the folder is named without the links above it (the data folder may be one).
    std::error_code ec;
    fs::path folder = fs::canonical(folder_of(target), ec);
    if (ec) folder = folder_of(target);
    check_opens_below(folder);
    KRV_TRY(const HeldCopy held, fresh_copy(folder, writer).context("копия базы: "));
    const fs::path& temp = held.path;

    Status copied = [&]() -> Status {
        KRV_TRY(Statement stmt, db.prepare("VACUUM INTO ?"));
        KRV_CHECK(stmt.bind(1, temp.string()));
        return stmt.run();
    }();
    if (!copied) {
        drop_copy(held, writer);
        return fail(copy_failure(copied.failure()));
    }
    if (Status whole = holds_a_database(held); !whole) {
        drop_copy(held, writer);
        return std::move(whole).context("копия базы: ");
    }
    // Synced and named through the held descriptor: VACUUM INTO does not sync its output,
    // and the backup's name must go to this very file, whatever lies at its own name now.
    Result<files::MoveResult> named = writer.name_open(held.fd->get(), target);
    if (!named || *named == files::MoveResult::target_exists) {
        struct stat now {};
        const bool nameless = ::fstat(held.fd->get(), &now) == 0 && now.st_nlink == 0;
        drop_copy(held, writer);
        if (named) return fail(exists_text(target));
        if (nameless)
            return fail(::fmt::format("копия базы: {} — копию подменили во время записи: её имя теперь у другого файла",
                                      temp.string()));
        const Error& failure = named.failure();
        return fail(::fmt::format("копия базы: {} — {}", temp.string(),
                                  failure.code != 0 ? words::system_failure(failure.code) : failure.message));
    }
    drop_copy(held, writer);
    files::sync_folder(folder_of(target));
    return {};
}

struct BackupFile {
    fs::path path;
    std::optional<fs::file_time_type> modified;  // none when it cannot be read
};

// Deletes the oldest backups beyond the ten newest. Nothing else in the folder is
// touched, and a failure here never fails the backup.
void prune(const fs::path& folder, const files::Writer& writer) {
    std::vector<BackupFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_backup_name(it->path())) continue;
        std::error_code type_ec;
        if (!fs::is_regular_file(it->symlink_status(type_ec)) || type_ec) continue;
        std::error_code time_ec;
        const auto modified = it->last_write_time(time_ec);
        files.push_back({it->path(), time_ec ? std::nullopt : std::optional(modified)});
    }
    if (files.size() <= kBackupsKept) return;
    std::stable_sort(files.begin(), files.end(),
                     [](const BackupFile& a, const BackupFile& b) { return a.modified < b.modified; });
    for (std::size_t i = 0; i + kBackupsKept < files.size(); ++i) (void)writer.remove(files[i].path);
}

// Copies made within one second (a start killed after its copy and started again, or a
// clock held on one day) take "-2", "-3" … after the stamp: an earlier copy is never
// overwritten, and it never stops the next start.
constexpr int kNamesPerStamp = 1000;

Result<fs::path> free_backup_name(const fs::path& folder, const std::string& stem) {
    for (int n = 1; n <= kNamesPerStamp; ++n) {
        const fs::path name = folder / (n == 1 ? stem + ".db" : ::fmt::format("{}-{}.db", stem, n));
        if (!metadata_readable(name, false)) return name;
    }
    return fail(exists_text(folder / (stem + ".db")));
}

}  // namespace

Result<std::optional<fs::path>> check_app_version(const fs::path& db_path, std::string_view running,
                                                  ch::local_seconds now, const Opener& opener,
                                                  const files::Writer& writer) {
    KRV_TRY(const std::string stored, recorded_version(db_path));
    std::optional<fs::path> written;
    if (metadata_readable(db_path)) {
        std::uint64_t schema = 0;
        {
            KRV_TRY(Connection db, opener.as_is(db_path));
            KRV_CHECK(db.set_busy_timeout(kCopyBusyTimeout));
            KRV_TRY(schema, version(db));
        }
        if (stored != running || schema < kSchemaVersion) {
            KRV_TRY(written, backup(db_path, ::fmt::format("before-{}", running), now, opener, writer));
        }
    }
    if (stored != running) KRV_CHECK(write_version_file(db_path, running, writer));
    return written;
}

std::optional<std::string> previous_app_version(const fs::path& db_path) {
    Result<std::string> stored = recorded_version(db_path);
    if (!stored || stored->empty()) return std::nullopt;
    return std::move(stored).value();
}

Result<std::optional<fs::path>> backup(const fs::path& db_path, std::string_view tag, ch::local_seconds now,
                                       const Opener& opener, const files::Writer& writer) {
    if (!metadata_readable(db_path)) return std::optional<fs::path>();
    const fs::path folder = folder_of(db_path) / "backups";
    KRV_CHECK(files::check_own_folder(folder_of(db_path)).context("папка данных: "));
    KRV_CHECK(writer.make_folder(folder).context("папка копий: "));
    KRV_TRY(const fs::path target, free_backup_name(folder, ::fmt::format("{}{}-{}", kBackupPrefix, backup_tag(tag), stamp_text(now))));
    KRV_CHECK(vacuum_into(db_path, target, opener, writer));
    prune(folder, writer);
    return std::optional<fs::path>(target);
}

Status vacuum_into(const fs::path& db_path, const fs::path& target, const Opener& opener,
                   const files::Writer& writer) {
    if (metadata_readable(target, false)) return fail(exists_text(target));
    KRV_CHECK(writer.make_folder(target.parent_path()).context("папка копии: "));
    KRV_TRY(Connection db, opener.as_is(db_path));
    KRV_CHECK(db.set_busy_timeout(kCopyBusyTimeout));
    return copy_through_temp(db, target, writer);
}

std::size_t sweep_left_copies(const fs::path& folder, const files::Writer& writer) {
    if (!files::check_own_folder(folder)) return 0;
    std::vector<fs::path> copies;
    std::vector<fs::path> journals;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kCopyPrefix)) continue;
        (name.ends_with("-journal") ? journals : copies).push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& copy : copies) {
        const files::Descriptor fd(open_copy(copy));
        struct stat held {};
        struct stat named {};
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid())
            continue;
        // A copy another program is still making stays: its maker holds the lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::lstat(copy.c_str(), &named) != 0 || !same_file(held, named)) continue;
        if (writer.remove(copy)) ++removed;
    }
    // A journal goes with its copy; one whose copy is still there belongs to a copy in the making.
    for (const fs::path& journal : journals) {
        const std::string copy = journal.string().substr(0, journal.string().size() - std::string_view("-journal").size());
        struct stat status {};
        if (::lstat(copy.c_str(), &status) == 0 || errno != ENOENT) continue;
        if (::lstat(journal.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
        if (writer.remove(journal)) ++removed;
    }
    return removed;
}

std::string backup_tag(std::string_view tag) {
    std::string out;
    for (char32_t c : unicode::decode(tag)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.';
        out += kept ? static_cast<char>(c) : '-';
    }
    return out;
}

bool is_backup_name(const fs::path& path) {
    const std::string name = path.filename().string();
    if (!name.starts_with(kBackupPrefix)) return false;
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "db") == 0;
}

}  // namespace korvelin::store::schema
