#pragma once
// Starting the reading child: its program's bytes, carried inside this program's file,
// are written once per process into a sealed memory file, and every child is started
// from it, never from a file on disk that could be swapped.
#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace korvelin::shell {

// The reading child's program as built beside this one (generated at build time).
std::span<const unsigned char> reading_child_image();

// The sealed memory file holding the reading child's program, made on the first call and
// kept for the process's life; or why none can be made, in Russian: where the system
// forbids running memory files (vm.memfd_noexec=2) the refusal names that setting.
Result<int> reading_program();

// What the child is started with: its standard input and output, its command line and
// its whole environment.
struct ChildStart {
    int input = -1;
    int output = -1;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

// Starts the reading child from its memory file with only the descriptors given (the
// standard error on /dev/null), nothing blocked or ignored that this process blocks or
// ignores, and gives its pid.
Result<pid_t> start_reading_child(const ChildStart& start);

}  // namespace korvelin::shell
