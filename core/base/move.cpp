/*
 * Gives files new names by calls that test for the target and create it in one step, so no other
 * process can slip a file in between. Each function tries the cheapest such call first and reads
 * errno to choose between reporting a taken target, falling back and failing.
 */
#include "base/move.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/file_write.hpp"
#include "base/failure_words.hpp"

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

Error system_error_text(int err) { return Error{words::system_failure(err), err}; }

// Created 0600 whatever the source's mode: what moves here is the user's money.
Result<MoveResult> copy_exclusive(const fs::path& from, const fs::path& to) {
    // Synced because a move deletes the source right after this copy.
    KRV_TRY(WriteResult copied, copy_file(from, to, {.creation = Creation::exclusive, .mode = 0600, .sync = true}));
    return copied == WriteResult::target_exists ? MoveResult::target_exists : MoveResult::moved;
}

Result<MoveResult> remove_source(const fs::path& from) {
    // On failure here the file already lies at the target, so both names remain.
    if (::unlink(from.c_str()) != 0) return system_error_text(errno);
    return MoveResult::moved;
}

}  // namespace

Result<MoveResult> link_no_replace(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return MoveResult::moved;
    const int err = errno;
    if (err == EEXIST) return MoveResult::target_exists;
    // These codes can mean that a hard link is impossible between these places, where a copy may
    // still work; others, such as ENOENT, end the attempt.
    if (err != EXDEV && err != EPERM && err != EINVAL && err != ENOSYS && err != ENOTSUP) {
        return system_error_text(err);
    }
    return copy_exclusive(from, to);
}

Result<MoveResult> link_open_file(int fd, const fs::path& to) {
    const std::string held = ::fmt::format("/proc/self/fd/{}", fd);
    // The /proc entry is a symbolic link; without the follow flag the call would try to link that
    // entry instead of the open file.
    if (::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return MoveResult::moved;
    const int err = errno;
    if (err == EEXIST) return MoveResult::target_exists;
    return system_error_text(err);
}

Result<MoveResult> name_open_file(int fd, const fs::path& to) {
    // Synced before naming, so the name never appears ahead of the contents reaching disk.
    if (::fsync(fd) != 0) {
        const int err = errno;
        return system_error_text(err);
    }
    return link_open_file(fd, to);
}

Result<MoveResult> move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
    int err = errno;
    if (err == EEXIST) return MoveResult::target_exists;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // A file system without no-replace renames: a hard link never replaces either.
        if (::link(from.c_str(), to.c_str()) == 0) return remove_source(from);
        // From here the link's error decides, not the rename's.
        err = errno;
        if (err == EEXIST) return MoveResult::target_exists;
    }
    if (err != EXDEV && err != EPERM && err != EINVAL && err != ENOSYS && err != ENOTSUP) {
        return system_error_text(err);
    }
    KRV_TRY(MoveResult copied, copy_exclusive(from, to));
    // Must return before the removal below, or the source would be lost with nothing copied.
    if (copied == MoveResult::target_exists) return copied;
    return remove_source(from);
}

}  // namespace korvelin::files
