/*
 * Tunes glibc's allocator and passes the kernel page hints whose failures are ignored, since they
 * affect speed and memory use, not contents.
 */
#include "base/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace korvelin::memory {

void tune_allocator() {
    // The static's initialiser runs mallopt once, even with concurrent callers.
    static const bool tuned = [] {
        mallopt(M_ARENA_MAX, 1);
        return true;
    }();
    (void)tuned;
}

void advise_huge_pages(const void* start, std::size_t size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    // Rounds inward, so neighbouring memory is untouched: 4 MiB starting at 3 MiB gives 4 to 6
    // MiB; a range without a whole 2 MiB block gives nothing.
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
    const auto until = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kHuge - 1);
    if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_HUGEPAGE);
}

void ready_for_writing(const void* start, std::size_t size) {
    // Must precede the populating below, whose faults can then take huge pages.
    advise_huge_pages(start, size);
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto until = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(page - 1);
    if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_POPULATE_WRITE);
}

// Zero leaves no spare padding at the heap's top.
void give_back_free_pages() { ::malloc_trim(0); }

}  // namespace korvelin::memory
