#pragma once
// Runs a built program of ours as a child process: its environment given whole, its
// standard input fed from a text, its standard output and error collected until it ends.
#include <filesystem>
#include <string>
#include <vector>

namespace korvelin::testing {

struct Finished {
    int exit_code = -1;  // -1 when it could not start or a signal ended it
    std::string standard_output;
    std::string standard_error;
    long peak_rss_kb = 0;  // the child's largest resident set, in kilobytes
};

Finished run_program(const std::filesystem::path& program, const std::vector<std::string>& environment,
                     const std::string& input = {}, const std::vector<std::string>& arguments = {});

// This process's environment without the variables named (then the caller appends its own).
std::vector<std::string> environment_without(const std::vector<std::string>& names);

}  // namespace korvelin::testing
