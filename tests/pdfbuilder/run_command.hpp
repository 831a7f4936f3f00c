#pragma once
// Runs a shell command for a test and collects what it printed.
#include <string>

namespace korvelin::testing {

struct CommandOutput {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

CommandOutput run_command(const std::string& command);

// The argument in single quotes for /bin/sh.
std::string shell_quote(const std::string& arg);

}  // namespace korvelin::testing
