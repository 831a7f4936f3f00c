/*
 * Runs a helper process with its input and output on pipes: the constructor blocks until the first
 * line or the end of output, and the destructor closes the input before waiting, because that end
 * of input tells the helper to stop.
 */
#include "support/serving_program.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace korvelin::testing {

ServingProgram::ServingProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    int in_pipe[2], out_pipe[2];
    if (::pipe(in_pipe) != 0) return;
    if (::pipe(out_pipe) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    // The child must drop its copy of in_pipe[1] in particular: holding the write end of its own
    // input, it would never see that input close, and the destructor would wait forever.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    const std::string path = program.string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    input_ = in_pipe[1];
    output_ = out_pipe[0];
    first_line_ = next_line();
}

std::string ServingProgram::next_line() {
    std::string line;
    char c = 0;
    while (output_ >= 0) {
        // One byte at a time, so nothing past the line end is taken and the next call starts at
        // the following line.
        const ssize_t got = ::read(output_, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') break;
        line.push_back(c);
    }
    return line;
}

ServingProgram::~ServingProgram() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace korvelin::testing
