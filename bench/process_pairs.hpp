#pragma once
// Two whole programs timed against each other: each started anew for every repetition,
// in alternating pairs, so that each pair meets the same load of the machine. The
// figures are medians, the ratios the medians of the pairs' ratios, of the wall clock and
// of the children's processor time (every thread, user and system); the page faults,
// where a side counts them, are medians too.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "timing.hpp"

extern char** environ;

namespace korvelin::bench {

struct Run {
    double wall_ms = 0;
    double cpu_ms = 0;
    double faults = -1;  // page faults, minor and major; below 0 where not counted
};

// Processor time of the children waited for so far, every thread, user and system.
inline double children_cpu_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    double ms = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    return ms;
}

// Page faults of the children waited for so far.
inline double children_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// One run of `program`; one that fails or does not print every one of `expect` skips
// the benchmark.
inline Run timed(const std::string& program, const std::vector<std::string>& environment, const std::string& input,
                 const std::vector<std::string>& arguments, const std::vector<std::string>& expect,
                 benchmark::State& state) {
    const double cpu_before = children_cpu_ms();
    const double faults_before = children_faults();
    const auto started = std::chrono::steady_clock::now();
    testing::Finished finished = testing::run_program(program, environment, input, arguments);
    const auto ended = std::chrono::steady_clock::now();
    bool printed = finished.exit_code == 0;
    for (const std::string& wanted : expect) printed = printed && finished.standard_output.find(wanted) != std::string::npos;
    if (!printed)
        state.SkipWithError((program + ": " + finished.standard_error + finished.standard_output.substr(0, 200)).c_str());
    return Run{std::chrono::duration<double, std::milli>(ended - started).count(), children_cpu_ms() - cpu_before,
               children_faults() - faults_before};
}

inline Run timed(const std::string& program, const std::vector<std::string>& environment, const std::string& input,
                 const std::vector<std::string>& arguments, const char* expect, benchmark::State& state) {
    return timed(program, environment, input, arguments, std::vector<std::string>{expect}, state);
}

// The counters' names: the subject's medians, the yardstick's, and their ratios.
struct PairNames {
    const char* subject_ms;
    const char* yardstick_ms;
    const char* ratio;
    const char* subject_cpu_ms;
    const char* yardstick_cpu_ms;
    const char* ratio_cpu;
    // The page faults' counters, set when named and both sides count them.
    const char* subject_faults = nullptr;
    const char* yardstick_faults = nullptr;
};

// Both run once untimed (the first start may prepare the database; both warm the
// file's pages), then a pair for every repetition, which goes first alternating so that
// neither always meets the other's wake.
inline void alternate_pairs(benchmark::State& state, const std::function<Run()>& subject,
                            const std::function<Run()>& yardstick, const PairNames& names) {
    subject();
    yardstick();
    std::vector<double> wall_ratios, cpu_ratios, subject_wall, yardstick_wall, subject_cpu, yardstick_cpu,
        subject_faults, yardstick_faults;
    int pair = 0;
    for (auto _ : state) {
        Run s, y;
        if (pair++ % 2 == 0) {
            y = yardstick();
            s = subject();
        } else {
            s = subject();
            y = yardstick();
        }
        wall_ratios.push_back(s.wall_ms / y.wall_ms);
        cpu_ratios.push_back(s.cpu_ms / y.cpu_ms);
        subject_wall.push_back(s.wall_ms);
        yardstick_wall.push_back(y.wall_ms);
        subject_cpu.push_back(s.cpu_ms);
        yardstick_cpu.push_back(y.cpu_ms);
        if (s.faults >= 0) subject_faults.push_back(s.faults);
        if (y.faults >= 0) yardstick_faults.push_back(y.faults);
    }
    state.counters["pairs"] = static_cast<double>(wall_ratios.size());
    state.counters[names.subject_ms] = median(subject_wall);
    state.counters[names.yardstick_ms] = median(yardstick_wall);
    state.counters[names.ratio] = median(wall_ratios);
    state.counters[names.subject_cpu_ms] = median(subject_cpu);
    state.counters[names.yardstick_cpu_ms] = median(yardstick_cpu);
    state.counters[names.ratio_cpu] = median(cpu_ratios);
    if (names.subject_faults && !subject_faults.empty()) state.counters[names.subject_faults] = median(subject_faults);
    if (names.yardstick_faults && !yardstick_faults.empty())
        state.counters[names.yardstick_faults] = median(yardstick_faults);
}

// The machine's load average over 1, 5 and 15 minutes, to report beside a figure.
inline std::string load_average() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

// `count` shell loops that spin until killed, beside both sides of every pair.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
        char* argv[] = {sh, c, loop, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    ~BusyLoops() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    int started() const { return static_cast<int>(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

}  // namespace korvelin::bench
