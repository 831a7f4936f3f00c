#include "store/backup.hpp"

#include <fmt/format.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <chrono>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <vector>

#include "base/day.hpp"
#include "base/file_write.hpp"
#include "base/move.hpp"
#include "base/unicode.hpp"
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

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The recorded version, trimmed; the empty text when the file cannot be read as UTF-8.
std::string recorded_version(const fs::path& db_path) {
    std::ifstream in(version_file(db_path), std::ios::binary);
    if (!in) return {};
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // The stream library throws on a failed read (a folder in the file's place, an
        // I/O error) whatever its exception mask: such a file counts as unreadable.
        return {};
    }
    if (in.bad() || !unicode::is_valid_utf8(text)) return {};
    return std::string(unicode::trim(text));
}

Status write_version_file(const fs::path& db_path, std::string_view running) {
    const fs::path file = version_file(db_path);
    KRV_CHECK(files::create_own_folder(file.parent_path()).context("папка данных: "));
    const files::WriteOptions rewrite{.creation = files::Creation::truncate, .mode = 0600};
    KRV_CHECK(files::write_file(file, std::as_bytes(std::span(running)), rewrite).context("версия приложения: "));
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

// VACUUM INTO a fresh name of our own in the target's folder: a copy cut short never
// carries a backup's name, and no one else's file is ever written.
Status copy_through_temp(Connection& db, const fs::path& target) {
    // The library opens the copy as it opened the database, refusing a link anywhere in
    // its path: the folder is named without the links above it (the data folder may be one).
    std::error_code ec;
    fs::path folder = fs::canonical(folder_of(target), ec);
    if (ec) folder = folder_of(target);
    std::string temp_name = (folder / ".korvelin-copy-XXXXXX").string();
    const int fd = ::mkstemp(temp_name.data());
    if (fd < 0) return fail("копия базы: " + errno_text(errno));
    ::close(fd);
    const fs::path temp(temp_name);
    auto drop_temp = [&] { (void)::unlink(temp.c_str()); };

    auto stmt = db.prepare("VACUUM INTO ?");
    if (!stmt || !stmt->bind(1, temp.string()) || !stmt->run()) {
        Error error = fail("копия базы: " + db.error_text());
        drop_temp();
        return error;
    }
    // VACUUM INTO does not sync its output: the copy must be on disk before it takes
    // the backup's name.
    files::sync_file(temp);
    auto moved = files::move_no_replace(temp, target);
    if (!moved || *moved == files::MoveResult::target_exists) {
        drop_temp();
        if (!moved) return fail("копия базы: " + moved.error());
        return fail(exists_text(target));
    }
    files::sync_folder(folder_of(target));
    return {};
}

struct BackupFile {
    fs::path path;
    std::optional<fs::file_time_type> modified;  // none when it cannot be read
};

// Deletes the oldest backups beyond the ten newest. Nothing else in the folder is
// touched, and a failure here never fails the backup.
void prune(const fs::path& folder) {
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
    for (std::size_t i = 0; i + kBackupsKept < files.size(); ++i) {
        std::error_code remove_ec;
        fs::remove(files[i].path, remove_ec);
    }
}

}  // namespace

Result<std::optional<fs::path>> check_app_version(const fs::path& db_path, std::string_view running,
                                                  ch::local_seconds now) {
    const std::string stored = recorded_version(db_path);
    std::optional<fs::path> written;
    if (metadata_readable(db_path)) {
        std::uint64_t schema = 0;
        {
            KRV_TRY(Connection db, Connection::open(db_path, OpenMode::read_only));
            KRV_CHECK(db.set_busy_timeout(kCopyBusyTimeout));
            KRV_TRY(schema, version(db));
        }
        if (stored != running || schema < kSchemaVersion) {
            KRV_TRY(written, backup(db_path, ::fmt::format("before-{}", running), now));
        }
    }
    if (stored != running) KRV_CHECK(write_version_file(db_path, running));
    return written;
}

std::optional<std::string> previous_app_version(const fs::path& db_path) {
    std::string stored = recorded_version(db_path);
    if (stored.empty()) return std::nullopt;
    return stored;
}

Result<std::optional<fs::path>> backup(const fs::path& db_path, std::string_view tag, ch::local_seconds now) {
    if (!metadata_readable(db_path)) return std::optional<fs::path>();
    const fs::path folder = folder_of(db_path) / "backups";
    KRV_CHECK(files::check_own_folder(folder_of(db_path)).context("папка данных: "));
    KRV_CHECK(files::create_own_folder(folder).context("папка копий: "));
    const fs::path target =
        folder / ::fmt::format("{}{}-{}.db", kBackupPrefix, backup_tag(tag), stamp_text(now));
    KRV_CHECK(vacuum_into(db_path, target));
    prune(folder);
    return std::optional<fs::path>(target);
}

Status vacuum_into(const fs::path& db_path, const fs::path& target) {
    if (metadata_readable(target, false)) return fail(exists_text(target));
    KRV_CHECK(files::create_own_folder(target.parent_path()).context("папка копии: "));
    KRV_TRY(Connection db, Connection::open(db_path, OpenMode::read_only));
    KRV_CHECK(db.set_busy_timeout(kCopyBusyTimeout));
    return copy_through_temp(db, target);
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
