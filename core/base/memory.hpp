#pragma once
// The allocator's settings for this program, applied once at start-up before any
// thread is started.
#include <cstddef>

namespace korvelin::memory {

// One malloc arena for every thread: commands take turns on the cached book, and each
// command thread with an arena of its own would keep a book's worth of freed memory.
// Large blocks stay mapped by glibc's own rule: kept in the heap, a statement import's
// buffers would raise the program's peak for good.
void tune_allocator();

// Asks for huge pages under the 2 MiB-aligned part of [start, start + size), before it
// is first written: one fault for each 2 MiB instead of one for each 4 KiB page. Only a
// hint, taken where the kernel grants huge pages on request.
void advise_huge_pages(const void* start, std::size_t size);

// Readies [start, start + size), about to be written whole, in a few calls: huge pages
// asked for under its 2 MiB-aligned part, and the pages wholly inside it faulted in at
// once rather than one fault for each 4 KiB page written. What the pages hold is kept.
// Only hints; where the kernel refuses them, the pages fault in as they are written.
void ready_for_writing(const void* start, std::size_t size);

// Gives the system back the free pages inside the heap: the many small blocks a long
// file's rows and operations took are free once its import has ended, but scattered
// among blocks that stay, so the heap's top alone would never shrink.
void give_back_free_pages();

}  // namespace korvelin::memory
