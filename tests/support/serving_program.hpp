#pragma once
// A built helper of ours that serves beside a test (a loopback fake): started with its
// arguments, it tells where it listens on its first output line and serves until its
// standard input closes, which the destructor does before waiting for it to end.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvelin::testing {

class ServingProgram {
public:
    ServingProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ServingProgram();
    ServingProgram(const ServingProgram&) = delete;
    ServingProgram& operator=(const ServingProgram&) = delete;

    // Its first line of output, without the line end; empty when it ended first.
    const std::string& first_line() const { return first_line_; }
    // The line after those read so far; empty when it ended first.
    std::string next_line();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string first_line_;
};

}  // namespace korvelin::testing
