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

#include "base/file_write.hpp"

namespace korvelin::store {
namespace {

// The library calls its `open` as open(path, flags, mode).
using OpenCall = int (*)(const char*, int, int);

OpenCall library_open = nullptr;
std::shared_mutex folders_mutex;
std::set<std::string, std::less<>> checked_folders;

struct Refusal {
    bool set = false;
    std::string text;
};
thread_local Refusal refused;

void refuse(std::string text) {
    refused.set = true;
    refused.text = std::move(text);
}

// The path itself or one of its parents is a checked folder.
bool below_checked_folder(std::string_view path) {
    std::shared_lock lock(folders_mutex);
    if (checked_folders.empty()) return false;
    for (;;) {
        if (checked_folders.contains(path)) return true;
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos || slash == 0) return false;
        path = path.substr(0, slash);
    }
}

std::string not_regular_text(std::string_view path) {
    return ::fmt::format("{} — не обычный файл: база не открывается", path);
}

// Why what lies at `path` is no file of the database's, when it is none; an open that
// failed on it (a link, a pipe or socket with no one at the other end) is told by its name.
void word_failed_open(const char* path, int error) {
    if (error != ELOOP && error != ENXIO && error != EOPNOTSUPP && error != ENODEV) return;
    struct stat status {};
    if (::lstat(path, &status) != 0) return;
    if (S_ISLNK(status.st_mode))
        refuse(files::link_refusal(path));
    else if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        refuse(not_regular_text(path));
}

int checked_open(const char* path, int flags, int mode) {
    if (path == nullptr || !below_checked_folder(path)) return library_open(path, flags, mode);
    const int fd = library_open(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        const int error = errno;
        word_failed_open(path, error);
        errno = error;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (S_ISDIR(status.st_mode)) return fd;
    if (!S_ISREG(status.st_mode))
        refuse(not_regular_text(path));
    else if (status.st_uid != ::geteuid())
        refuse(::fmt::format("{} — файл другого пользователя: база не открывается", path));
    else if (status.st_nlink != 1)
        refuse(::fmt::format("{} — у файла есть другие имена (жёсткая ссылка)", path));
    else
        return fd;
    ::close(fd);
    errno = EPERM;
    return -1;
}

void install() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) return;
    library_open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (library_open == nullptr) return;
    if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(checked_open)) != SQLITE_OK)
        library_open = nullptr;
}

}  // namespace

void check_opens_below(const std::filesystem::path& folder) {
    static std::once_flag once;
    std::call_once(once, install);
    if (folder.empty() || !folder.is_absolute()) return;
    std::string name = folder.lexically_normal().native();
    while (name.size() > 1 && name.ends_with('/')) name.pop_back();
    {
        std::shared_lock lock(folders_mutex);
        if (checked_folders.contains(name)) return;
    }
    std::unique_lock lock(folders_mutex);
    checked_folders.insert(std::move(name));
}

std::optional<std::string> take_refused_open() {
    if (!refused.set) return std::nullopt;
    refused.set = false;
    return std::move(refused.text);
}

void forget_refused_open() { refused.set = false; }

}  // namespace korvelin::store
