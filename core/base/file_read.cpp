#include "base/file_read.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "base/file_descriptor.hpp"
#include "base/file_write.hpp"

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

Error reason_of(const fs::path& path, int err) {
    return Error{::fmt::format("{}: {}", path.string(), std::error_code(err, std::system_category()).message()), err};
}

std::string_view kind_of(::mode_t mode) {
    if (S_ISFIFO(mode)) return "именованный канал";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "устройство";
    if (S_ISSOCK(mode)) return "сокет";
    if (S_ISDIR(mode)) return "папка";
    if (S_ISLNK(mode)) return "ссылка";
    return "особый файл";
}

// Neither a link is followed nor a pipe's writer waited for.
int open_read_only(const fs::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// `fd` as open_read_only opened `path`, judged by what was opened: the size of a regular
// file of this user's, else the refusal.
Result<std::uint64_t> open_regular(const fs::path& path, const Descriptor& fd) {
    if (!fd.valid()) {
        const int err = errno;
        struct stat named {};
        if (err == ELOOP && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
            return fail(link_refusal(path));
        return reason_of(path, err);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return reason_of(path, errno);
    if (!S_ISREG(status.st_mode)) return fail(not_regular_text(path, kind_of(status.st_mode)));
    if (status.st_uid != ::geteuid()) return fail(not_regular_text(path, "файл другого пользователя"));
    return static_cast<std::uint64_t>(status.st_size);
}

// Reads at most `size` bytes in blocks; a file that shrank meanwhile ends early.
Status read_up_to(const fs::path& path, int fd, std::uint64_t size,
                  const std::function<void(std::span<const std::byte>)>& take) {
    std::byte buffer[64 * 1024];
    while (size > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return reason_of(path, errno);
        }
        if (n == 0) break;
        take(std::span(buffer, static_cast<std::size_t>(n)));
        size -= static_cast<std::uint64_t>(n);
    }
    return {};
}

// A size past `most` refused with EFBIG as its code.
Status within(const fs::path& path, std::uint64_t size, std::optional<std::uint64_t> most) {
    if (most && size > *most) return Error{::fmt::format("{} — больше {} байт: не читается", path.string(), *most), EFBIG};
    return {};
}

}  // namespace

std::string not_regular_text(const fs::path& path, std::string_view what) {
    return ::fmt::format("{} — не обычный файл: {}", path.string(), what);
}

Result<std::string> read_regular_file(const fs::path& path, std::optional<std::uint64_t> most) {
    const Descriptor opened(open_read_only(path));
    auto size = open_regular(path, opened);
    if (!size) return size.failure();
    KRV_CHECK(within(path, *size, most));
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return fail(::fmt::format("{}: не хватает памяти", path.string()));
    } catch (const std::length_error&) {
        return fail(::fmt::format("{}: не хватает памяти", path.string()));
    }
    KRV_CHECK(read_up_to(path, opened.get(), *size, [&](std::span<const std::byte> block) {
        bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    }));
    return bytes;
}

Result<std::string> read_kernel_text(const fs::path& path, std::size_t most) {
    const Descriptor opened(open_read_only(path));
    if (!opened.valid()) return reason_of(path, errno);
    std::string text;
    KRV_CHECK(read_up_to(path, opened.get(), most, [&](std::span<const std::byte> block) {
        text.append(reinterpret_cast<const char*>(block.data()), block.size());
    }));
    return text;
}

Status read_regular_blocks(const fs::path& path, const std::function<void(std::span<const std::byte>)>& take,
                           std::optional<std::uint64_t> most) {
    const Descriptor opened(open_read_only(path));
    auto size = open_regular(path, opened);
    if (!size) return size.failure();
    KRV_CHECK(within(path, *size, most));
    return read_up_to(path, opened.get(), *size, take);
}

}  // namespace korvelin::files
