#include "base/memory.hpp"

#include <malloc.h>

namespace korvelin::memory {

void tune_allocator() {
    static const bool tuned = [] {
        mallopt(M_ARENA_MAX, 1);
        // glibc caps the mapping threshold at 32 MiB, below a large book's operations.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
}

}  // namespace korvelin::memory
