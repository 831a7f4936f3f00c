#include "store/checked_open.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>

#include "base/failure_words.hpp"
#include "base/file_write.hpp"

namespace korvelin::store {
namespace {

// The library calls its `open` as open(path, flags, mode).
using OpenCall = int (*)(const char*, int, int);

OpenCall library_open = nullptr;
std::shared_mutex names_mutex;
std::set<std::string, std::less<>> checked_folders;
std::set<std::string, std::less<>> checked_databases;

struct Refusal {
    bool set = false;
    std::string text;
};
// The refusal of the open the thread's own call into the library just made: the library
// reports only its own code, and a connection is used by one thread.
thread_local Refusal refused;

void refuse(std::string text) {
    refused.set = true;
    refused.text = std::move(text);
}

// The path itself or one of its parents is a checked folder.
bool below_checked_folder(std::string_view path) {
    std::shared_lock lock(names_mutex);
    if (checked_folders.empty()) return false;
    for (;;) {
        if (checked_folders.contains(path)) return true;
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos || slash == 0) return false;
        path = path.substr(0, slash);
    }
}

bool is_checked_folder(std::string_view path) {
    std::shared_lock lock(names_mutex);
    return checked_folders.contains(path);
}

// The WAL or shared-memory name of a database opened here.
bool is_wal_name(std::string_view path) {
    for (const std::string_view suffix : {std::string_view("-wal"), std::string_view("-shm")}) {
        if (!path.ends_with(suffix)) continue;
        std::shared_lock lock(names_mutex);
        return checked_databases.contains(path.substr(0, path.size() - suffix.size()));
    }
    return false;
}

std::string not_regular_text(std::string_view path) {
    return ::fmt::format("{} — не обычный файл: база не открывается", path);
}

std::string folder_text(std::string_view path) { return ::fmt::format("{} — не обычный файл: папка", path); }

std::string wal_text(std::string_view path) {
    return ::fmt::format("{} — файл журнала WAL, которого программа не создавала", path);
}

// Why the file `status` tells of is none of the database's, when it is none: a folder, a
// pipe, a device or a socket, another user's file, or a file with other names.
std::optional<std::string> refusal_of(std::string_view path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return folder_text(path);
    if (!S_ISREG(status.st_mode)) return not_regular_text(path);
    if (status.st_uid != ::geteuid()) return ::fmt::format("{} — файл другого пользователя: база не открывается", path);
    if (status.st_nlink != 1) return ::fmt::format("{} — у файла есть другие имена (жёсткая ссылка)", path);
    return std::nullopt;
}

// What lies at `path`, told by its name, when it is no file of the database's: a link or
// what `refusal_of` refuses; a regular file is looked at only when `regular_too`.
std::optional<std::string> refusal_at(const char* path, bool regular_too) {
    struct stat status {};
    if (::lstat(path, &status) != 0 || (S_ISREG(status.st_mode) && !regular_too)) return std::nullopt;
    if (S_ISLNK(status.st_mode)) return files::link_refusal(path);
    return refusal_of(path, status);
}

// The kind of failure an open met, in the user's words.
std::string_view open_failure_kind(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return "нет доступа";
        case EROFS: return "диск только для чтения";
        case ENOSPC:
        case EDQUOT: return words::kNoSpace;
        case EFBIG:
        case EOVERFLOW: return "файл слишком большой";
        case ENOENT: return "файл не найден";
        case ENOTDIR: return "в пути к файлу не папка";
        case ENAMETOOLONG: return "слишком длинное имя файла";
        case ELOOP: return "в пути к файлу слишком много ссылок";
        case EISDIR: return "не обычный файл: папка";
        case ENXIO:
        case ENODEV:
        case EOPNOTSUPP: return "не обычный файл";
        case ETXTBSY:
        case EBUSY:
        case EWOULDBLOCK: return "файл занят другой программой";
        case EMFILE:
        case ENFILE: return "открыто слишком много файлов";
        case ENOMEM: return "не хватило памяти";
        case EIO: return "ошибка чтения или записи диска";
        case EINTR: return "открытие прервано";
        case EEXIST: return "файл уже есть";
        case EINVAL: return "файл не открывается так, как просит база";
        default: return {};
    }
}

// An open that failed on `path`, told with its name: what lies there when that is no
// file of the database's (a link, a pipe or socket with no one at the other end, a
// folder), else the failure's kind ("ошибка системы N" for a code without words).
void word_failed_open(const char* path, int error) {
    if (std::optional<std::string> there = refusal_at(path, false)) {
        refuse(std::move(*there));
        return;
    }
    const std::string_view kind = open_failure_kind(error);
    refuse(::fmt::format("{} — {}", path, kind.empty() ? words::system_failure(error) : std::string(kind)));
}

int refused_open(int error) {
    errno = error;
    return -1;
}

int checked_open(const char* path, int flags, int mode) {
    if (path == nullptr || !below_checked_folder(path)) return library_open(path, flags, mode);
    // Never opened, whatever lies there: a reader that took a WAL would hold its lock on
    // the database until it closes, and every write of the program would wait in vain.
    if (is_wal_name(path)) {
        std::optional<std::string> there = refusal_at(path, true);
        refuse(there ? std::move(*there) : wal_text(path));
        return refused_open(EPERM);
    }
    const int fd = library_open(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        const int error = errno;
        word_failed_open(path, error);
        return refused_open(error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        word_failed_open(path, error);
        return refused_open(error);
    }
    std::optional<std::string> refusal = refusal_of(path, status);
    if (!refusal || (S_ISDIR(status.st_mode) && is_checked_folder(path))) return fd;
    ::close(fd);
    refuse(std::move(*refusal));
    return refused_open(EPERM);
}

void install() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) return;
    library_open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (library_open == nullptr) return;
    if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(checked_open)) != SQLITE_OK)
        library_open = nullptr;
}

// `path` as the library names it: without "." or ".." parts and with no closing slash.
std::string plain_name(const std::filesystem::path& path) {
    std::string name = path.lexically_normal().native();
    while (name.size() > 1 && name.ends_with('/')) name.pop_back();
    return name;
}

void count_among(std::set<std::string, std::less<>>& names, std::string name) {
    {
        std::shared_lock lock(names_mutex);
        if (names.contains(name)) return;
    }
    std::unique_lock lock(names_mutex);
    names.insert(std::move(name));
}

}  // namespace

void check_opens_below(const std::filesystem::path& folder) {
    // The library's unix VFS is the process's: its `open` is replaced once for all.
    static std::once_flag once;
    std::call_once(once, install);
    if (folder.empty() || !folder.is_absolute()) return;
    count_among(checked_folders, plain_name(folder));
}

void check_opens_of_database(const std::filesystem::path& database) {
    if (database.empty() || !database.is_absolute()) return;
    check_opens_below(database.parent_path());
    count_among(checked_databases, plain_name(database));
}

std::optional<std::string> take_refused_open() {
    if (!refused.set) return std::nullopt;
    refused.set = false;
    return std::move(refused.text);
}

void forget_refused_open() { refused.set = false; }

}  // namespace korvelin::store
