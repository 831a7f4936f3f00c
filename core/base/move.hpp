#pragma once
// Moving a file into place without ever replacing one: statement originals, backup
// copies and the legacy registry file all go through here.
#include <filesystem>

#include "base/result.hpp"

namespace korvelin::files {

enum class MoveResult {
    moved,
    target_exists,  // something lies at the target: the source is untouched
};

// Moves `from` to `to` only when nothing lies at `to`: a no-replace rename, else a
// hard link and unlink, else (another file system) a copy into a target created
// exclusively with mode 0600 and synced, then the source removed. A failure is the
// system's error text; a failed copy leaves no partial target behind.
Result<MoveResult> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the file `from` also at `to`, only when nothing lies there, and leaves `from` as it
// is: a hard link, else (another file system) a copy into a target created exclusively
// with mode 0600 and synced. A failure is the system's error text; a failed copy leaves
// no partial target behind.
Result<MoveResult> link_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file open at `fd` also the name `to`, only when nothing lies there, through
// its descriptor (a link from /proc/self/fd/N): the name goes to the very file held
// open, whatever its other names lead to by now. A file with no name left cannot get one
// (ENOENT). A failure is the system's error text with errno as its code.
Result<MoveResult> link_open_file(int fd, const std::filesystem::path& to);

// The same after the file is brought to disk through the descriptor.
Result<MoveResult> name_open_file(int fd, const std::filesystem::path& to);

}  // namespace korvelin::files
