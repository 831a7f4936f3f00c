#pragma once
// Reading a file of the user's data folder: the one road for the version file, filed
// statements, inbox files and the legacy registry file. Whatever lies at the name, the
// read neither follows a link, nor waits on a pipe, nor runs on without end: only a
// regular file of this user's is read, and no further than its size when opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"

namespace korvelin::files {

// The refusal of what is no regular file of this user's: "{path} — не обычный файл: {what}".
std::string not_regular_text(const std::filesystem::path& path, std::string_view what);

// The whole file, read up to the size it had when opened. A missing file is the
// system's text with ENOENT as its code; a link is refused with link_refusal, a pipe, a
// device, a socket, a folder or another user's file with not_regular_text (code 0); a file larger than
// `most` bytes with EFBIG as its code. Any other failure is "{path}: {the system's reason}" with errno as
// its code.
Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      std::optional<std::uint64_t> most = std::nullopt);

// A text of the kernel's (under /proc), whose size no stat tells: read up to `most` bytes.
Result<std::string> read_kernel_text(const std::filesystem::path& path, std::size_t most);

// The same file handed to `take` block by block, for a reader that need not hold it whole;
// a file larger than `most` bytes is refused as read_regular_file refuses it, unread.
Status read_regular_blocks(const std::filesystem::path& path,
                           const std::function<void(std::span<const std::byte>)>& take,
                           std::optional<std::uint64_t> most = std::nullopt);

}  // namespace korvelin::files
