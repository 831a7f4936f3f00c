#include "store/file_stamp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "base/file_read.hpp"

namespace korvelin::store {

std::optional<FileStamp> file_stamp(const std::filesystem::path& database) {
    // A regular file of the user's alone, opened without waiting on a pipe or following
    // a link, and read through the descriptor it was checked on.
    Result<files::HeldFile> held = files::hold_regular_file(database);
    if (!held) return std::nullopt;
    struct stat status {};
    std::array<unsigned char, 100> header{};
    const int fd = held->fd->get();
    if (::fstat(fd, &status) != 0 || ::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return std::nullopt;
    static constexpr char kMagic[] = "SQLite format 3";
    if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    // Write and read format versions 1: the legacy journal; 2 is a write-ahead log.
    if (header[18] != 1 || header[19] != 1) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.changed_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    stamp.status_changed_ns =
        static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    stamp.commits = static_cast<std::uint32_t>(header[24]) << 24 | static_cast<std::uint32_t>(header[25]) << 16 |
                    static_cast<std::uint32_t>(header[26]) << 8 | static_cast<std::uint32_t>(header[27]);
    return stamp;
}

}  // namespace korvelin::store
