#pragma once
// Timing for the benchmarks that divide one figure by another measured beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace korvelin::bench {

// A failed result skips the benchmark with its message.
template <class T>
void check(benchmark::State& state, const Result<T>& result) {
    if (!result) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(&result);
}

inline double median(std::vector<double> values) {
    // None where a side failed before its first pair (the benchmark is skipped, saying why).
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This benchmark's own program, for the benchmarks that time it again as a child.
inline std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Processor time of this thread: other processes on a shared machine stretch the wall
// clock of the scan and of the figure differently, and each runs on one thread.
inline double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double ms_of(const std::function<void()>& run) {
    const double started = cpu_ms();
    run();
    return cpu_ms() - started;
}

// A subject timed right before its yardstick, pair after pair; the figures are medians,
// `x` the median of the pairs' ratios.
struct PairedRatios {
    std::vector<double> subjects;
    std::vector<double> yardsticks;
    std::vector<double> ratios;

    void add(double subject_ms, double yardstick_ms) {
        subjects.push_back(subject_ms);
        yardsticks.push_back(yardstick_ms);
        ratios.push_back(subject_ms / yardstick_ms);
    }
    void report(benchmark::State& state) const {
        state.counters["ms"] = median(subjects);
        state.counters["yardstick_ms"] = median(yardsticks);
        state.counters["x"] = median(ratios);
    }
};

}  // namespace korvelin::bench
