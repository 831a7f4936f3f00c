#pragma once
// What a database file is at one moment, for figures kept beside it: they stand for it
// while its stamp is the same. Commits of any connection move SQLite's change counter in
// the file's header while the file keeps its rollback journal; a copy put in its place
// has another inode, and one written over it in place another time of status change,
// which no program can set back (its time of modification can be).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvelin::store {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changed_ns = 0;         // the file's last modification
    std::uint32_t commits = 0;           // the header's change counter
    std::int64_t status_changed_ns = 0;  // the inode's last change (st_ctim)
    bool operator==(const FileStamp&) const = default;
};

// Taken under a read transaction, it stands for what that transaction reads. None when
// the file cannot be read, or is not an SQLite database in rollback-journal form (a
// write-ahead log leaves the counter as it was).
std::optional<FileStamp> file_stamp(const std::filesystem::path& database);

}  // namespace korvelin::store
