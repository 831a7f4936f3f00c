#pragma once
// Starting helper programs: found on PATH, given an argument vector (never a shell), and
// waited for. They read nothing from our standard input and write nothing to our
// standard output, which may carry a protocol; their standard error is ours.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace korvelin::shell {

// Runs argv[0] with the arguments and gives its exit code (128 + the signal number
// when a signal ended it), or the system's text when it cannot be started or waited for;
// a program not on PATH is named with the package to install («нет программы xdg-open:
// установите пакет xdg-utils»).
Result<int> run_and_wait(const std::vector<std::string>& argv);

// As run_and_wait, but waits at most `limit`: none when the program still runs then. It
// is left running and reaped in the background, so no zombie stays behind.
Result<std::optional<int>> run_and_wait_at_most(const std::vector<std::string>& argv,
                                                std::chrono::milliseconds limit);

}  // namespace korvelin::shell
