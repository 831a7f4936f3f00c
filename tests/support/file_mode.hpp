#pragma once
// Permission bits of files on disk, and a process umask held for the life of a value:
// the privacy tests run under the loosest usual umasks to show they do not matter.
#include <sys/types.h>

#include <filesystem>

namespace korvelin::testing {

// The permission bits (0777) of `path`, not following a final link; -1 when missing.
int mode_of(const std::filesystem::path& path);

struct ScopedUmask {
    explicit ScopedUmask(::mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    ::mode_t old_;
};

}  // namespace korvelin::testing
