#pragma once
// Reading a file of the user's data folder: the one road for the version file, filed
// statements, inbox files and the legacy registry file. Whatever lies at the name, the
// read neither follows a link, nor waits on a pipe, nor runs on without end: only a
// regular file of this user's is read, and no further than its size when opened.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/file_descriptor.hpp"
#include "base/result.hpp"

namespace korvelin::files {

// The refusal of what is no regular file of this user's: "{path} — не обычный файл: {what}".
std::string not_regular_text(const std::filesystem::path& path, std::string_view what);

// Which file a read had open: its device and inode, and its size when opened.
struct FileIdentity {
    ::dev_t device = 0;
    ::ino_t inode = 0;
    std::uint64_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What lies at `path` now, a link not followed: the identity of a regular file, none for
// anything else or nothing.
std::optional<FileIdentity> identity_at(const std::filesystem::path& path);

// A regular file of this user's kept open on the descriptor it was checked on: a file
// checked and read is told again by this alone, never taken again by its name. While it
// is held its inode cannot go to another file, so a name that leads to the same device
// and inode leads to this very file.
struct HeldFile {
    std::shared_ptr<const Descriptor> fd;
    FileIdentity identity;  // as opened
};

// The file at `path` opened and held as read_regular_file opens it, unread.
Result<HeldFile> hold_regular_file(const std::filesystem::path& path);

// `path` still leads to the held file, as large as it was when opened.
bool still_names(const std::filesystem::path& path, const HeldFile& held);

// A whole file read, and the file it was read from, still held.
struct IdentifiedFile {
    std::string bytes;
    HeldFile file;
};

// The whole file, read up to the size it had when opened. A missing file is the
// system's text with ENOENT as its code; a link is refused with link_refusal, a pipe, a
// device, a socket, a folder or another user's file with not_regular_text (code 0); a file larger than
// `most` bytes with EFBIG as its code. Any other failure is "{path}: {the system's reason}" with errno as
// its code.
Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      std::optional<std::uint64_t> most = std::nullopt);
// The same, with the file read still held.
Result<IdentifiedFile> read_identified_file(const std::filesystem::path& path,
                                            std::optional<std::uint64_t> most = std::nullopt);

// A text of the kernel's (under /proc), whose size no stat tells: read up to `most` bytes.
Result<std::string> read_kernel_text(const std::filesystem::path& path, std::size_t most);

// The same file handed to `take` block by block, for a reader that need not hold it whole;
// a file larger than `most` bytes is refused as read_regular_file refuses it, unread.
Status read_regular_blocks(const std::filesystem::path& path,
                           const std::function<void(std::span<const std::byte>)>& take,
                           std::optional<std::uint64_t> most = std::nullopt);
// The same, with the file read still held.
Result<HeldFile> read_identified_blocks(const std::filesystem::path& path,
                                        const std::function<void(std::span<const std::byte>)>& take,
                                        std::optional<std::uint64_t> most = std::nullopt);

// Two regular files of this user's, each of `size` bytes when opened, read side by side
// block by block: whether they hold the same bytes, stopped at the first block that
// differs, so no more than 2 × `size` bytes are read whatever lies there. A file of
// another size counts as different, unread.
struct Comparison {
    bool same = false;
    std::uint64_t bytes_read = 0;  // over both files
    HeldFile first;
    HeldFile second;
};
Result<Comparison> compare_regular_files(const std::filesystem::path& first, const std::filesystem::path& second,
                                         std::uint64_t size);

// Two files held open compared again from their first byte, through the descriptors they
// are held on, as compare_regular_files compares them: what each holds now, whatever its
// name leads to. `first` and `second` name them in messages.
struct HeldComparison {
    bool same = false;
    std::uint64_t bytes_read = 0;  // over both files
};
Result<HeldComparison> compare_held_files(const std::filesystem::path& first, const HeldFile& first_file,
                                          const std::filesystem::path& second, const HeldFile& second_file,
                                          std::uint64_t size);

}  // namespace korvelin::files
