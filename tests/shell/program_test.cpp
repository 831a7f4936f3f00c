// The built program itself: without a display it says why and ends with code 101.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

extern char** environ;

namespace korvelin {
namespace {

struct Finished {
    int exit_code = -1;
    std::string standard_error;
};

// Runs the program with `environment` and collects its standard error.
Finished run_program(const std::vector<std::string>& environment) {
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(KORVELIN_PROGRAM), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, KORVELIN_PROGRAM, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    Finished finished;
    EXPECT_EQ(spawned, 0) << "cannot start " << KORVELIN_PROGRAM;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) finished.standard_error.append(buffer, got);
    ::close(pipe_fds[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
    return finished;
}

TEST(ShellProgram, WithoutADisplayEndsWithCode101) {
    korvelin::testing::TempDir data;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("KORVELIN_DATA="))
            continue;
        environment.push_back(text);
    }
    environment.push_back("KORVELIN_DATA=" + data.path().string());

    Finished finished = run_program(environment);
    EXPECT_EQ(finished.exit_code, 101) << finished.standard_error;
    EXPECT_TRUE(finished.standard_error.starts_with("приложение не запустилось: ")) << finished.standard_error;
    EXPECT_EQ(finished.standard_error.back(), '\n');
}

}  // namespace
}  // namespace korvelin
