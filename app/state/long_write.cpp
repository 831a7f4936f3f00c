#include "state/long_write.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvelin::state {
namespace {

std::filesystem::path mark_of(const std::filesystem::path& database) {
    return std::filesystem::path(database.string() + std::string(kLongWriteMark));
}

// The mark's file, opened without following a link or blocking: only a regular file of
// this user's counts.
files::Descriptor open_mark(const std::filesystem::path& database, int flags) {
    files::Descriptor fd(
        ::open(mark_of(database).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat status {};
    if (fd.valid() && (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()))
        return files::Descriptor(-1);
    return fd;
}

bool try_lock(int fd, int how) {
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

LongWriteMark::LongWriteMark(const std::filesystem::path& database) : held_(open_mark(database, O_RDWR | O_CREAT)) {
    // An asker holds it exclusively only for a moment; one that holds it longer costs a
    // second telling, not a wait.
    if (held_.valid() && !try_lock(held_.get(), LOCK_SH)) held_ = files::Descriptor(-1);
}

bool long_write_under_way(const std::filesystem::path& database) {
    const files::Descriptor mark = open_mark(database, O_RDONLY);
    if (!mark.valid()) return false;
    return !try_lock(mark.get(), LOCK_EX);  // closing the descriptor lets it go
}

}  // namespace korvelin::state
