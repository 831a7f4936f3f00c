#include "state/long_write.hpp"

#include <sys/file.h>

#include <cerrno>

#include "base/file_write.hpp"

namespace korvelin::state {
namespace {

std::filesystem::path mark_of(const std::filesystem::path& database) {
    return std::filesystem::path(database.string() + std::string(kLongWriteMark));
}

// The mark's file as the file module opens a lock's: only a regular file of this user's
// counts; none when it cannot be had.
files::Descriptor open_mark(const std::filesystem::path& database, bool make) {
    Result<files::Descriptor> fd = files::open_lock_file(mark_of(database), make);
    if (!fd) return files::Descriptor(-1);
    return std::move(fd).value();
}

bool try_lock(int fd, int how) {
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

LongWriteMark::LongWriteMark(const std::filesystem::path& database) : held_(open_mark(database, true)) {
    // An asker holds it exclusively only for a moment; one that holds it longer costs a
    // second telling, not a wait.
    if (held_.valid() && !try_lock(held_.get(), LOCK_SH)) held_ = files::Descriptor(-1);
}

bool long_write_under_way(const std::filesystem::path& database) {
    const files::Descriptor mark = open_mark(database, false);
    if (!mark.valid()) return false;
    return !try_lock(mark.get(), LOCK_EX);  // closing the descriptor lets it go
}

}  // namespace korvelin::state
