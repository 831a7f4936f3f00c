#pragma once
// The allocator's settings for this program, applied once at start-up before any
// thread is started.
namespace korvelin::memory {

// One malloc arena for every thread: commands take turns on the cached book, and each
// command thread with an arena of its own would keep a book's worth of freed memory.
// Large blocks stay mapped by glibc's own rule: kept in the heap, a statement import's
// buffers would raise the program's peak for good.
void tune_allocator();

}  // namespace korvelin::memory
