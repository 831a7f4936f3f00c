/*
 * Launches a helper program by argument vector and turns the way it ended into one integer. Both
 * public functions go through spawn for a pid, then through wait_for, which collects the child,
 * and exit_code_of, which reads the status it left. They differ in the waiting: one blocks in
 * waitpid, the other polls until a deadline and then hands the pid to a detached thread.
 */
#include "shell/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>
#include <thread>
#include <utility>

#include "base/failure_words.hpp"

extern char** environ;

namespace korvelin::shell {
namespace {

std::string system_text(int error) { return words::system_failure(error); }

// A program we start that is not on PATH, with the Debian package that brings it.
std::string missing_program_text(const std::string& program) {
    constexpr std::pair<std::string_view, std::string_view> kPackages[] = {{"xdg-open", "xdg-utils"}};
    for (const auto& [name, package] : kPackages)
        if (program == name) return "нет программы " + program + ": установите пакет " + std::string(package);
    return "нет программы " + program;
}

Result<pid_t> spawn(const std::vector<std::string>& argv) {
    // With an empty vector args[0] would be the null terminator, leaving no program name to look
    // up.
    if (argv.empty()) return fail(system_text(EINVAL));
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which must stay unchanged until posix_spawnp
    // returns.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, so errno is not consulted here.
    if (spawned == ENOENT) return fail(missing_program_text(argv[0]));
    if (spawned != 0) return fail(system_text(spawned));
    return pid;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137, the same value as a plain exit with code 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// waitpid without its interruptions: the pid when it ended, 0 when it still runs.
Result<pid_t> wait_for(pid_t pid, int& status, int flags) {
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid, &status, flags);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) return fail(system_text(errno));
    return waited;
}

}  // namespace

Result<int> run_and_wait(const std::vector<std::string>& argv) {
    KRV_TRY(pid_t pid, spawn(argv));
    int status = 0;
    KRV_CHECK(wait_for(pid, status, 0));
    return exit_code_of(status);
}

Result<std::optional<int>> run_and_wait_at_most(const std::vector<std::string>& argv,
                                                std::chrono::milliseconds limit) {
    KRV_TRY(pid_t pid, spawn(argv));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // With WNOHANG a running child gives 0 and no usable status, so status is decoded only
        // once the pid itself comes back.
        KRV_TRY(pid_t ended, wait_for(pid, status, WNOHANG));
        if (ended == pid) return std::optional<int>(exit_code_of(status));
        // Checked after the poll, so even a zero limit looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The pid is captured by value because this thread may outlive the call.
    std::thread([pid] {
        int status = 0;
        (void)wait_for(pid, status, 0);
    }).detach();
    return std::optional<int>();
}

}  // namespace korvelin::shell
