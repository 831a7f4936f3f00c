#pragma once
// Runs a built program of ours as a child process: its environment given whole, its
// standard input fed from a text, its standard output and error collected until it ends.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvelin::testing {

struct Finished {
    int exit_code = -1;  // -1 when it could not start or a signal ended it
    std::string standard_output;
    std::string standard_error;
};

Finished run_program(const std::filesystem::path& program, const std::vector<std::string>& environment,
                     const std::string& input = {}, const std::vector<std::string>& arguments = {});

// A child started with its three standard streams on pipes, and the ends kept here.
struct Piped {
    pid_t pid = -1;  // -1 when it could not start
    int input = -1;  // its standard input
    int output = -1;
    int error = -1;
};
Piped spawn_piped(const std::filesystem::path& program, const std::vector<std::string>& environment,
                  const std::vector<std::string>& arguments);

// This process's environment without the variables named (then the caller appends its own).
std::vector<std::string> environment_without(const std::vector<std::string>& names);

}  // namespace korvelin::testing
