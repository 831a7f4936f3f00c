/*
 * Spawns a child on three pipes, feeds its input from a writer thread while the calling thread
 * polls both outputs, and reaps it once both have ended. A failed spawn takes the same path: with
 * the child's pipe ends closed the reads end at once and the exit code stays -1. There is no time
 * limit, so the child has to end by itself, and SIGPIPE stays ignored in the whole process
 * afterwards.
 */
#include "support/run_program.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace korvelin::testing {

Finished run_program(const std::filesystem::path& program, const std::vector<std::string>& environment,
                     const std::string& input, const std::vector<std::string>& arguments) {
    Finished finished;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return finished;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    // After the dup2 calls the child drops the six originals. If it kept the write end of its own
    // input pipe, it would never see that input end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    const std::string path = program.string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env.data());
    // The parent then closes its copies of the child's ends; with a write end still open here, the
    // reads below would never return 0.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    // The input goes in from its own thread, so a child that answers while it reads never
    // blocks on a full pipe. A child that ends early must not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([fd = in_pipe[1], &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t wrote = ::write(fd, input.data() + done, input.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            // A child that no longer reads makes write fail with EPIPE; the rest of the input is
            // dropped and its output is still collected.
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        ::close(fd);
    });

    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&finished.standard_output, &finished.standard_error};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, since a pipe whose writer is gone can report it without
            // POLLIN, and it takes a read returning 0 to close that side.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll passes over a negative descriptor, so the other stream can go on alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    writer.join();
    int status = 0;
    rusage usage{};
    // wait4 also hands back the child's resource usage; Linux gives ru_maxrss in kilobytes.
    if (spawned == 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        finished.peak_rss_kb = usage.ru_maxrss;
        if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    }
    return finished;
}

std::vector<std::string> environment_without(const std::vector<std::string>& names) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool dropped = false;
        // The "=" makes the whole name match: HOME drops HOME=a and keeps HOMEPAGE=b.
        for (const std::string& name : names) dropped = dropped || text.starts_with(name + "=");
        if (!dropped) environment.push_back(text);
    }
    return environment;
}

}  // namespace korvelin::testing
