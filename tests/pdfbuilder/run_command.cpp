/*
 * Runs a shell command through popen, taking its output from the pipe and its error text from a
 * temporary file, and quotes arguments for the shell.
 */
#include "pdfbuilder/run_command.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/temp_dir.hpp"

namespace korvelin::testing {

CommandOutput run_command(const std::string& command) {
    TempDir dir;
    const auto err_path = dir / "stderr";
    CommandOutput result;
    // The redirection binds to the last command of the string: in "a; b" the errors of a are not
    // collected.
    FILE* pipe = ::popen((command + " 2>" + shell_quote(err_path.string())).c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) result.out.append(buf.data(), n);
    // Waits for the command to end, so the error file is complete when it is read below.
    const int raw = ::pclose(pipe);
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    std::ifstream err(err_path, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
}

std::string shell_quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) {
        // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace korvelin::testing
