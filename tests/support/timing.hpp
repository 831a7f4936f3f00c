#pragma once
// Time bounds in tests: CPU time of the calling thread, so a busy machine does not
// fail a test while a slow algorithm does; checking builds (debug, sanitizers) run
// several times slower and get a wider bound.
#include <chrono>
#include <ctime>

namespace korvelin::testing {

inline std::chrono::nanoseconds thread_cpu_time() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// CPU time of every thread of this process: for work a command does on the router's
// workers, away from the calling thread.
inline std::chrono::nanoseconds process_cpu_time() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// How long a test waits for something that will happen (an answer, a file, a window's
// state): only a guard against hanging, so generous enough for a fresh web process on a
// loaded two-core machine, and for a checking build, many times slower, on one.
#ifdef NDEBUG
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(90);
#else
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(600);
#endif

// `bound` for an optimised build, ten times that for a checking build.
constexpr std::chrono::nanoseconds cpu_bound(std::chrono::nanoseconds bound) {
#ifdef NDEBUG
    return bound;
#else
    return bound * 10;
#endif
}

}  // namespace korvelin::testing
