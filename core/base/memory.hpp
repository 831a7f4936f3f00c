#pragma once
// The allocator's settings for this program, applied once at start-up before any
// thread is started.
namespace korvelin::memory {

// One malloc arena for every thread: commands take turns on the cached book, and each
// command thread with an arena of its own would keep a book's worth of freed memory.
// Blocks of a book's size come from the heap and stay there for the next rebuild
// instead of being mapped afresh, page by page, on every one.
void tune_allocator();

}  // namespace korvelin::memory
