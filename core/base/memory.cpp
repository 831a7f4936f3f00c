#include "base/memory.hpp"

#include <malloc.h>

namespace korvelin::memory {

void tune_allocator() {
    static const bool tuned = [] {
        mallopt(M_ARENA_MAX, 1);
        return true;
    }();
    (void)tuned;
}

}  // namespace korvelin::memory
