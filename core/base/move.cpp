#include "base/move.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

Error system_error_text(int err) { return fail(std::error_code(err, std::system_category()).message()); }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Status write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status copy_contents(int in, int out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        if (n == 0) break;
        KRV_CHECK(write_all(out, buffer, static_cast<std::size_t>(n)));
    }
    if (::fsync(out) != 0) return system_error_text(errno);
    return {};
}

Result<MoveResult> copy_exclusive(const fs::path& from, const fs::path& to) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return system_error_text(errno);
    Fd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    if (out.fd < 0) {
        if (errno == EEXIST) return MoveResult::target_exists;
        return system_error_text(errno);
    }
    if (Status copied = copy_contents(in.fd, out.fd); !copied) {
        ::unlink(to.c_str());  // ours, created above: no half copy stays behind
        return std::move(copied).take_error();
    }
    if (::close(std::exchange(out.fd, -1)) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return system_error_text(err);
    }
    return MoveResult::moved;
}

Result<MoveResult> remove_source(const fs::path& from) {
    if (::unlink(from.c_str()) != 0) return system_error_text(errno);
    return MoveResult::moved;
}

}  // namespace

Result<MoveResult> move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
    int err = errno;
    if (err == EEXIST) return MoveResult::target_exists;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // A file system without no-replace renames: a hard link never replaces either.
        if (::link(from.c_str(), to.c_str()) == 0) return remove_source(from);
        err = errno;
        if (err == EEXIST) return MoveResult::target_exists;
    }
    if (err != EXDEV && err != EPERM && err != EINVAL && err != ENOSYS && err != ENOTSUP) {
        return system_error_text(err);
    }
    KRV_TRY(MoveResult copied, copy_exclusive(from, to));
    if (copied == MoveResult::target_exists) return copied;
    return remove_source(from);
}

}  // namespace korvelin::files
