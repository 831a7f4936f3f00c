#include "base/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace korvelin::memory {

void tune_allocator() {
    static const bool tuned = [] {
        mallopt(M_ARENA_MAX, 1);
        return true;
    }();
    (void)tuned;
}

void advise_huge_pages(const void* start, std::size_t size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
    const auto until = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kHuge - 1);
    if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_HUGEPAGE);
}

}  // namespace korvelin::memory
