/*
 * Reads permission bits through lstat and swaps the process-wide umask for a scope.
 */
#include "support/file_mode.hpp"

#include <sys/stat.h>

namespace korvelin::testing {

int mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    // Drops the file type and the setuid, setgid and sticky bits.
    return static_cast<int>(st.st_mode & 0777);
}

ScopedUmask::ScopedUmask(::mode_t mask) : old_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(old_); }

}  // namespace korvelin::testing
