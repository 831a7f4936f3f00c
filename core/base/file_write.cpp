#include "base/file_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "base/failure_words.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_tree.hpp"
#include "base/move.hpp"

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

// The failure in words, with errno as the code, so that a caller may word it its own way.
Error system_error_text(int err) { return Error{words::system_failure(err), err}; }

Status write_all(const Descriptor& out, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(out.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status copy_all(const Descriptor& in, const Descriptor& out) {
    std::byte buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        if (n == 0) return {};
        KRV_CHECK(write_all(out, std::span(buffer, static_cast<std::size_t>(n))));
    }
}

bool is_link(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The file just written left held where the options ask, by a descriptor of its own on
// the same open file.
Status hand_over(const Descriptor& out, const WriteOptions& options) {
    if (options.held == nullptr) return {};
    Descriptor kept(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (!kept.valid()) return system_error_text(errno);
    struct stat status {};
    if (::fstat(kept.get(), &status) != 0) return system_error_text(errno);
    *options.held = HeldFile{.fd = std::make_shared<const Descriptor>(std::move(kept)),
                             .identity = FileIdentity{status.st_dev, status.st_ino,
                                                      static_cast<std::uint64_t>(status.st_size)}};
    return {};
}

// A file that must reach the disk, created where nothing lies, appears at its name only
// whole: written and synced unnamed in its folder (O_TMPFILE), then linked in, never over
// anything; a crash leaves nothing at the name. None when the folder cannot hold an
// unnamed file: the caller writes at the name itself.
template <class Fill>
std::optional<Result<WriteResult>> write_unnamed(const fs::path& path, const WriteOptions& options, Fill& fill) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0) return Result<WriteResult>(WriteResult::target_exists);
    // The unnamed file is named through /proc: without it, the caller writes at the name.
    if (::access("/proc/self/fd", F_OK) != 0) return std::nullopt;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Descriptor out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, options.mode));
    if (!out.valid()) return std::nullopt;
    Status done = fill(out);
    if (done && ::fsync(out.get()) != 0) done = system_error_text(errno);
    if (!done) return Result<WriteResult>(std::move(done).take_error());
    Result<MoveResult> linked = link_open_file(out.get(), path);
    if (!linked) return Result<WriteResult>(std::move(linked).take_error());
    if (*linked == MoveResult::target_exists) return Result<WriteResult>(WriteResult::target_exists);
    Status closed = hand_over(out, options);
    if (closed) closed = out.close();
    if (!closed) {
        if (options.held != nullptr) options.held->reset();
        ::unlink(path.c_str());  // ours, linked above
        return Result<WriteResult>(std::move(closed).take_error());
    }
    return Result<WriteResult>(WriteResult::written);
}

// Creates or opens `path` as asked, runs `fill` on it, syncs and closes; a file made
// exclusively here is removed again when any step fails.
template <class Fill>
Result<WriteResult> write_with(const fs::path& path, const WriteOptions& options, Fill&& fill) {
    ignore_file_size_signal();
    if (options.creation == Creation::exclusive && options.sync) {
        if (std::optional<Result<WriteResult>> unnamed = write_unnamed(path, options, fill)) return std::move(*unnamed);
    }
    const int how = options.creation == Creation::exclusive ? O_EXCL : O_TRUNC;
    Descriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | how, options.mode));
    if (!out.valid()) {
        const int err = errno;
        if (err == EEXIST && options.creation == Creation::exclusive) return WriteResult::target_exists;
        if (err == ELOOP && is_link(path)) return fail(link_refusal(path));
        return system_error_text(err);
    }
    Status done = fill(out);
    if (done && options.sync && ::fsync(out.get()) != 0) done = system_error_text(errno);
    if (done) done = hand_over(out, options);
    if (done) done = out.close();
    if (!done) {
        if (options.held != nullptr) options.held->reset();
        if (options.creation == Creation::exclusive) ::unlink(path.c_str());  // ours, made above
        return std::move(done).take_error();
    }
    return WriteResult::written;
}

// The random part of a temporary's name. The names need only differ from each other and
// from what lies in the folder (a name taken is drawn again), so one generator serves
// every writer, seeded once; no answer depends on them.
std::uint64_t random_tag() {
    static std::mutex random_mutex;
    static std::mt19937_64 random{std::random_device{}()};
    const std::lock_guard lock(random_mutex);
    return random();
}

std::string other_user_text(const fs::path& folder) {
    return ::fmt::format("{} — папка другого пользователя: в неё ничего не записывается", folder.string());
}

}  // namespace

void ignore_file_size_signal() {
    // A signal's disposition is the process's.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

Result<WriteResult> write_file(const fs::path& path, std::span<const std::byte> bytes, const WriteOptions& options) {
    return write_with(path, options, [&](const Descriptor& out) { return write_all(out, bytes); });
}

Result<WriteResult> copy_file(const fs::path& from, const fs::path& to, const WriteOptions& options) {
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return system_error_text(errno);
    return write_with(to, options, [&](const Descriptor& out) { return copy_all(in, out); });
}

Result<Descriptor> open_lock_file(const fs::path& path, bool make) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (make ? O_CREAT : 0),
                         0600));
    if (!fd.valid()) {
        const int err = errno;
        if (err == ELOOP && is_link(path)) return fail(link_refusal(path));
        return system_error_text(err);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return system_error_text(errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return fail(::fmt::format("{} — не обычный файл: не блокируется", path.string()));
    return fd;
}

Status sync_file(const fs::path& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        const int err = errno;
        if (err == ELOOP && is_link(path)) return fail(link_refusal(path));
        return Error{::fmt::format("{} — {}", path.string(), words::system_failure(err)), err};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return system_error_text(errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return fail(::fmt::format("{} — не обычный файл: на диск не записывается", path.string()));
    if (::fsync(fd.get()) != 0) {
        const int err = errno;
        return Error{::fmt::format("{} — {}", path.string(), words::system_failure(err)), err};
    }
    return {};
}

void sync_folder(const fs::path& folder) {
    // Never blocks: anything but a folder fails the open itself. A link is followed, as
    // a linked data root's folder is synced like any other.
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) (void)::fsync(fd.get());
}

Status replace_file(const fs::path& path, std::span<const std::byte> bytes) {
    return stream_file(path, [bytes](const StreamSink& sink) {
        return sink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
}

Status stream_file(const fs::path& path, const StreamFill& fill) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t tag = random_tag();
        const fs::path fresh = folder / ::fmt::format(".{}.{:016x}.new", path.filename().string(), tag);
        KRV_TRY(const WriteResult written,
                write_with(fresh, {.creation = Creation::exclusive, .mode = 0600, .sync = true},
                           [&](const Descriptor& out) {
                               return fill([&](std::string_view piece) {
                                   return write_all(out, std::as_bytes(std::span(piece.data(), piece.size())));
                               });
                           }));
        if (written == WriteResult::target_exists) continue;
        if (::rename(fresh.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(fresh.c_str());
            return system_error_text(err);
        }
        sync_folder(folder);
        return {};
    }
    return system_error_text(EEXIST);
}

Result<Descriptor> open_folder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return system_error_text(errno);
    return fd;
}

Result<bool> folder_within(int folder, const fs::path& root) {
    struct stat held {};
    if (::stat(root.c_str(), &held) != 0) {
        const int err = errno;
        if (err == ENOENT) return false;
        return system_error_text(err);
    }
    TreeIdentities root_only;
    root_only.folders.insert(Identity{held.st_dev, held.st_ino});
    return folder_in_tree(folder, root_only);
}

namespace {

// Whether `name` in `folder` is the file held at `fd`.
bool named_at(int folder, std::string_view name, int fd) {
    struct stat named {};
    struct stat held {};
    const std::string file(name);
    return ::fstatat(folder, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Takes the temporary's lock without waiting: only ever on a file this write made. A file
// system without locks (ENOLCK, EOPNOTSUPP) is taken as holding none.
Status lock_own_temporary(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        const int err = errno;
        if (err == EINTR) continue;
        if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) return {};
        return system_error_text(err);
    }
}

// A failure about the temporary, naming it (code 0: the sentence is whole).
Error temporary_failure(std::string_view temp, int err) {
    return Error{::fmt::format("временный файл {}: {}", temp, words::system_failure(err)), 0};
}

// A temporary name of this process's own: kStreamTemporary, the process and a random part.
std::string own_temporary_name() {
    return ::fmt::format("{}-{}-{:016x}", kStreamTemporary, ::getpid(), random_tag());
}

// Removes `name` in `folder` when it is a temporary nobody writes any more: a regular file
// of this user's whose lock is free (every write holds its own while it is named) and that
// still lies at the name. Anything else there (another user's file, another kind of
// file, one a write holds, a file system that keeps no locks) is left as it is: a sweep
// never waits and never fails the write.
void sweep_temporary(int folder, const std::string& name) {
    const Descriptor there(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!there.valid()) return;
    struct stat status {};
    if (::fstat(there.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return;
    if (::flock(there.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (named_at(folder, name, there.get())) ::unlinkat(folder, name.c_str(), 0);
}

// How many names of a folder a sweep reads at most, and how many temporaries it removes:
// a folder of any size costs a bounded time.
constexpr int kSweepRead = 100'000;
constexpr std::size_t kSweepRemoved = 64;

// Sweeps the temporaries an interrupted write left in `folder` (this version's and the
// fixed one of older versions), as sweep_temporary sweeps each.
void sweep_temporaries(int folder) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    std::vector<std::string> left;
    for (int read = 0; read < kSweepRead && left.size() < kSweepRemoved; ++read) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (is_stream_temporary(entry->d_name)) left.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : left) sweep_temporary(folder, name);
}

// What lies at `name` may be replaced: nothing, or a regular file. A folder, a link, a
// device, a pipe or a socket is refused naming it.
Status replaceable(int folder, std::string_view name) {
    const std::string target(name);
    struct stat there {};
    if (::fstatat(folder, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return system_error_text(errno);
    }
    if (S_ISREG(there.st_mode)) return {};
    return fail(not_a_file_refusal(name));
}

// The written temporary, held locked at `temp`, renamed over `name` once what lies there
// may be replaced; removed again when that or the rename fails. The folder is synced after.
Status rename_temporary(int folder, const std::string& temp, std::string_view name) {
    const std::string target(name);
    Status free = replaceable(folder, name);
    if (free && ::renameat(folder, temp.c_str(), folder, target.c_str()) != 0) free = system_error_text(errno);
    if (!free) {
        ::unlinkat(folder, temp.c_str(), 0);  // ours: it is held locked
        return free;
    }
    (void)::fsync(folder);
    return {};
}

// How many times a temporary name found taken is drawn again before the write gives up.
constexpr int kTemporaryAttempts = 100;

// The file written unnamed in the folder, locked, then linked at a temporary name of its
// own and renamed over `name`. None when the folder cannot hold an unnamed file.
std::optional<Status> stream_unnamed(int folder, std::string_view name, const StreamFill& fill) {
    if (::access("/proc/self/fd", F_OK) != 0) return std::nullopt;
    Descriptor out(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.valid()) {
        const int err = errno;
        if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS) return std::nullopt;
        return Status(system_error_text(err));
    }
    Status done = fill([&](std::string_view piece) {
        return write_all(out, std::as_bytes(std::span(piece.data(), piece.size())));
    });
    if (done && ::fsync(out.get()) != 0) done = system_error_text(errno);
    if (done) done = lock_own_temporary(out.get());
    if (!done) return done;
    const std::string held = ::fmt::format("/proc/self/fd/{}", out.get());
    for (int attempt = 0;; ++attempt) {
        const std::string temp = own_temporary_name();
        if (::linkat(AT_FDCWD, held.c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            KRV_CHECK(rename_temporary(folder, temp, name));
            return Status(out.close());
        }
        const int err = errno;
        if (err != EEXIST || attempt == kTemporaryAttempts) return Status(temporary_failure(temp, err));
    }
}

// The file written at a temporary name of its own from its first byte, created
// exclusively and never through a link, locked; removed again on every failure.
Status stream_named(int folder, std::string_view name, const StreamFill& fill) {
    for (int attempt = 0;; ++attempt) {
        const std::string temp = own_temporary_name();
        Descriptor out(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid()) {
            const int err = errno;
            if (err != EEXIST || attempt == kTemporaryAttempts) return temporary_failure(temp, err);
            continue;
        }
        // Another write's sweep may have taken it for a leftover between its making and its lock.
        Status locked = lock_own_temporary(out.get());
        if (!locked || !named_at(folder, temp, out.get())) {
            if (attempt < kTemporaryAttempts) continue;
            if (!locked) return locked;
            return temporary_failure(temp, EBUSY);
        }
        Status done = fill([&](std::string_view piece) {
            return write_all(out, std::as_bytes(std::span(piece.data(), piece.size())));
        });
        if (done && ::fsync(out.get()) != 0) done = system_error_text(errno);
        if (!done) {
            ::unlinkat(folder, temp.c_str(), 0);  // ours: it is held locked
            return done;
        }
        KRV_CHECK(rename_temporary(folder, temp, name));
        return out.close();
    }
}

}  // namespace

bool is_stream_temporary(std::string_view name) {
    if (!name.starts_with(kStreamTemporary)) return false;
    name.remove_prefix(kStreamTemporary.size());
    if (name.empty()) return true;  // the fixed name of older versions
    // "-<process>-<16 hexadecimal digits>"
    if (name.front() != '-') return false;
    name.remove_prefix(1);
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
    const std::string_view process = name.substr(0, dash);
    const std::string_view tag = name.substr(dash + 1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
    return std::all_of(process.begin(), process.end(), digit) && tag.size() == 16 &&
           std::all_of(tag.begin(), tag.end(), hex);
}

std::string not_a_file_refusal(std::string_view name) {
    return ::fmt::format("на месте {} не обычный файл: он не заменяется", name);
}

Status stream_file_at(int folder, std::string_view name, const StreamFill& fill, Temporary temporary) {
    ignore_file_size_signal();
    KRV_CHECK(replaceable(folder, name));
    sweep_temporaries(folder);
    if (temporary == Temporary::unnamed_first)
        if (std::optional<Status> unnamed = stream_unnamed(folder, name, fill)) return std::move(*unnamed);
    return stream_named(folder, name, fill);
}

Status remove_entry(const fs::path& path) {
    if (::unlink(path.c_str()) == 0) return {};
    int err = errno;
    if (err == EISDIR || err == EPERM) {
        if (::rmdir(path.c_str()) == 0) return {};
        err = errno;
    }
    return system_error_text(err);
}

Status narrow_folder(const fs::path& folder) {
    KRV_CHECK(check_own_folder(folder));
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return system_error_text(errno);
    if (::fchmod(fd.get(), 0700) != 0) return system_error_text(errno);
    return {};
}

std::string link_refusal(const fs::path& path) {
    return ::fmt::format("{} — ссылка: по ссылкам в папке данных ничего не записывается", path.string());
}

Status check_own_folder(const fs::path& folder) {
    // A trailing separator would make the system follow a link after all.
    const fs::path named = folder.has_filename() || !folder.has_parent_path() ? folder : folder.parent_path();
    const fs::path opened = named.empty() ? fs::path(".") : named;
    const Descriptor fd(::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const int err = errno;
        if ((err == ELOOP || err == ENOTDIR) && is_link(opened)) return fail(link_refusal(opened));
        return system_error_text(err);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return system_error_text(errno);
    if (status.st_uid != ::geteuid())
        return fail(other_user_text(opened));
    return {};
}

Status check_own_root(const fs::path& root) {
    const Descriptor fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const int err = errno;
        if (err == ENOENT) return {};
        return system_error_text(err);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return system_error_text(errno);
    if (status.st_uid != ::geteuid()) return fail(other_user_text(root));
    return {};
}

Status create_own_folder(const fs::path& folder) {
    if (!folder.empty()) KRV_CHECK(create_private_folders(folder));
    return check_own_folder(folder);
}

Status create_private_folders(const fs::path& folder) {
    // Up to the nearest folder that exists, then down again making each one missing.
    std::vector<fs::path> missing;
    fs::path at = folder.has_filename() ? folder : folder.parent_path();
    while (!at.empty()) {
        std::error_code ec;
        const fs::file_status status = fs::status(at, ec);
        if (fs::is_directory(status)) break;
        if (status.type() != fs::file_type::not_found) {
            if (ec && ec.value() != ENOTDIR)
                return fail(::fmt::format("{} — {}", at.string(), words::system_failure(ec.value())));
            return fail(::fmt::format("{} — не папка: на её месте лежит файл", at.string()));
        }
        missing.push_back(at);
        fs::path parent = at.parent_path();
        if (parent == at) break;
        at = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0) continue;
        const int err = errno;
        std::error_code ec;
        if (err == EEXIST && fs::is_directory(*it, ec)) continue;  // made meanwhile by another writer
        return system_error_text(err);
    }
    return {};
}

}  // namespace korvelin::files
