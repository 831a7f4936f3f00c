/*
 * Opens files read-only, judges them by the open descriptor and reads them in blocks of up to 64
 * KiB. The readers of regular files go through hold_regular_file, which checks kind and owner and
 * notes the identity; the size noted there then bounds the reading. read_kernel_text skips that
 * check and is bounded by its caller's limit instead. Comparisons read by offset, so a held
 * descriptor can be compared again without rewinding. Failures travel up as Result or Status, with
 * errno as the code where the system gave one.
 */
#include "base/file_read.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/file_descriptor.hpp"
#include "base/file_write.hpp"
#include "base/failure_words.hpp"

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

Error reason_of(const fs::path& path, int err) {
    return Error{::fmt::format("{}: {}", path.string(), words::system_failure(err)), err};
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
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that check_regular
    // can refuse it by kind. O_NOFOLLOW covers the last name of the path only: links among its
    // parent folders are still followed.
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

FileIdentity identity_of(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size)};
}

// `fd` as open_read_only opened `path`, judged by what was opened: the identity of a
// regular file of this user's, else the refusal.
Result<FileIdentity> check_regular(const fs::path& path, const Descriptor& fd) {
    // For a failed open the reason is taken from errno, so nothing that may change errno can stand
    // between the open and this call.
    if (!fd.valid()) {
        const int err = errno;
        struct stat named {};
        // ELOOP also comes from a loop of links among the parent folders, so lstat confirms that
        // the name itself is a link before the link refusal is given.
        if (err == ELOOP && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
            return fail(link_refusal(path));
        return reason_of(path, err);
    }
    struct stat status {};
    // Asked of the descriptor and not of the path: the name may lead to another file by now, but
    // the answer holds for what will be read.
    if (::fstat(fd.get(), &status) != 0) return reason_of(path, errno);
    if (!S_ISREG(status.st_mode)) return fail(not_regular_text(path, kind_of(status.st_mode)));
    if (status.st_uid != ::geteuid()) return fail(not_regular_text(path, "файл другого пользователя"));
    return identity_of(status);
}

// Up to `want` bytes into `into`, fewer only at the file's end: where the descriptor
// stands, or at `offset` when given (the descriptor's own position then left as it was).
Result<std::size_t> read_block(const fs::path& path, int fd, std::byte* into, std::size_t want,
                               std::optional<std::uint64_t> offset = std::nullopt) {
    std::size_t got = 0;
    while (got < want) {
        // Each turn goes on after the bytes already got, since one read may return fewer than
        // asked. The offset form moves by `got` itself, as pread leaves the descriptor's position
        // alone.
        const ssize_t n = offset ? ::pread(fd, into + got, want - got, static_cast<off_t>(*offset + got))
                                 : ::read(fd, into + got, want - got);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return reason_of(path, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Reads at most `size` bytes in blocks; a file that shrank meanwhile ends early.
Status read_up_to(const fs::path& path, int fd, std::uint64_t size,
                  const std::function<void(std::span<const std::byte>)>& take) {
    std::byte buffer[64 * 1024];
    while (size > 0) {
        // The smaller value is taken in 64 bits before narrowing. A size of 150000 is read as
        // 65536, 65536 and 18928 bytes.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
        KRV_TRY(const std::size_t got, read_block(path, fd, buffer, want));
        if (got > 0) take(std::span(buffer, got));
        // read_block falls short only at the file's end, so a short block ends the loop and counts
        // as success; `take` has then seen fewer than `size` bytes.
        if (got < want) break;
        size -= got;
    }
    return {};
}

// A size past `most` refused with EFBIG as its code.
Status within(const fs::path& path, std::uint64_t size, std::optional<std::uint64_t> most) {
    // The limit itself is allowed: with `most` 100, a file of 100 bytes passes and one of 101 is
    // refused. Without `most` no size is refused.
    if (most && size > *most) return Error{::fmt::format("{} — больше {} байт: не читается", path.string(), *most), EFBIG};
    return {};
}

}  // namespace

std::string not_regular_text(const fs::path& path, std::string_view what) {
    return ::fmt::format("{} — не обычный файл: {}", path.string(), what);
}

std::optional<FileIdentity> identity_at(const fs::path& path) {
    struct stat status {};
    // Unlike check_regular, this does not look at the owner.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return identity_of(status);
}

Result<HeldFile> hold_regular_file(const fs::path& path) {
    const int opened = open_read_only(path);
    const int err = errno;  // the open's, whatever the allocation below does to it
    auto fd = std::make_shared<const Descriptor>(opened);
    // Put back because check_regular reads errno when the descriptor is not valid.
    errno = err;
    KRV_TRY(const FileIdentity identity, check_regular(path, *fd));
    return HeldFile{std::move(fd), identity};
}

bool still_names(const fs::path& path, const HeldFile& held) {
    // The size is part of the identity: a file held at 100 bytes that has grown to 120 no longer
    // matches, though its inode is the same.
    const std::optional<FileIdentity> named = identity_at(path);
    return named && *named == held.identity;
}

Result<std::string> read_regular_file(const fs::path& path, std::optional<std::uint64_t> most) {
    KRV_TRY(IdentifiedFile read, read_identified_file(path, most));
    return std::move(read.bytes);
}

Result<IdentifiedFile> read_identified_file(const fs::path& path, std::optional<std::uint64_t> most) {
    KRV_TRY(HeldFile held, hold_regular_file(path));
    const std::uint64_t size = held.identity.size;
    KRV_CHECK(within(path, size, most));
    std::string bytes;
    try {
        // Reserved in one go, so a size that memory cannot hold is refused before any reading; the
        // appends below stay within it, as read_up_to hands over at most `size` bytes.
        bytes.reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail(::fmt::format("{}: не хватает памяти", path.string()));
    } catch (const std::length_error&) {
        return fail(::fmt::format("{}: не хватает памяти", path.string()));
    }
    KRV_CHECK(read_up_to(path, held.fd->get(), size, [&](std::span<const std::byte> block) {
        bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    }));
    return IdentifiedFile{std::move(bytes), std::move(held)};
}

Result<std::string> read_kernel_text(const fs::path& path, std::size_t most) {
    const Descriptor opened(open_read_only(path));
    if (!opened.valid()) return reason_of(path, errno);
    std::string text;
    // A text longer than `most` is cut there without an error, so a caller that needs the whole
    // must leave room.
    KRV_CHECK(read_up_to(path, opened.get(), most, [&](std::span<const std::byte> block) {
        text.append(reinterpret_cast<const char*>(block.data()), block.size());
    }));
    return text;
}

Status read_regular_blocks(const fs::path& path, const std::function<void(std::span<const std::byte>)>& take,
                           std::optional<std::uint64_t> most) {
    Result<HeldFile> read = read_identified_blocks(path, take, most);
    // On success the held file is dropped here, and its descriptor closes with it.
    if (!read) return std::move(read).take_error();
    return {};
}

Result<HeldFile> read_identified_blocks(const fs::path& path,
                                        const std::function<void(std::span<const std::byte>)>& take,
                                        std::optional<std::uint64_t> most) {
    KRV_TRY(HeldFile held, hold_regular_file(path));
    KRV_CHECK(within(path, held.identity.size, most));
    // Blocks are handed over as they are read: when a later read fails, `take` has already had the
    // earlier ones.
    KRV_CHECK(read_up_to(path, held.fd->get(), held.identity.size, take));
    return held;
}

Result<Comparison> compare_regular_files(const fs::path& first, const fs::path& second, std::uint64_t size) {
    Comparison compared;
    KRV_TRY(compared.first, hold_regular_file(first));
    KRV_TRY(compared.second, hold_regular_file(second));
    // Both files are returned held, with `same` false and no bytes counted.
    if (compared.first.identity.size != size || compared.second.identity.size != size) return compared;
    KRV_TRY(const HeldComparison held, compare_held_files(first, compared.first, second, compared.second, size));
    compared.same = held.same;
    compared.bytes_read = held.bytes_read;
    return compared;
}

Result<HeldComparison> compare_held_files(const fs::path& first, const HeldFile& first_file, const fs::path& second,
                                          const HeldFile& second_file, std::uint64_t size) {
    HeldComparison compared;
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::byte> left(kBlock);
    std::vector<std::byte> right(kBlock);
    // With `size` 0 the loop does not run and the files count as the same.
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kBlock));
        // Reading at `at` starts from the first byte even when the descriptor was already read to
        // its end.
        KRV_TRY(const std::size_t got_left, read_block(first, first_file.fd->get(), left.data(), want, at));
        KRV_TRY(const std::size_t got_right, read_block(second, second_file.fd->get(), right.data(), want, at));
        // Counted before the checks, so the block that differs is included: two files of 100000
        // bytes that differ in their first block give 131072.
        compared.bytes_read += got_left + got_right;
        // A file that shrank meanwhile is no longer the one of `size` bytes.
        if (got_left != want || got_right != want) return compared;
        if (std::memcmp(left.data(), right.data(), want) != 0) return compared;
        at += want;
    }
    compared.same = true;
    return compared;
}

}  // namespace korvelin::files
