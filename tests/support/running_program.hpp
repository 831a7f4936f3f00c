#pragma once
// A built program of ours kept running beside a test: lines go to its standard input
// one at a time and its output lines are read as they come, so a test can act while it
// runs (read its memory, kill it) and see that it still answers.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvelin::testing {

class RunningProgram {
public:
    // Started with this environment, whole, and these arguments.
    RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments);
    // Closes its input and waits for it to end.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Writes `line` and a line feed.
    bool send(const std::string& line);
    // Its next output line without the line end; none when it ended first or `guard` passed.
    std::optional<std::string> next_line(std::chrono::milliseconds guard);
    // Its own peak resident memory so far (VmHWM), in kilobytes; 0 when unreadable.
    long peak_memory_kb() const;
    // Ends it at once with SIGKILL and reaps it.
    void kill_now();
    // Closes its input and waits: its exit code, -1 when a signal ended it.
    int finish();
    // What it wrote to standard error so far (all of it once it ended).
    std::string standard_error() const;

    struct ErrorReader;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;  // output read but not yet given out as a line
    std::unique_ptr<ErrorReader> errors_;
    std::optional<int> exit_code_;

    int reap();
};

}  // namespace korvelin::testing
