/*
 * Keeps a child process on three pipes and talks to it line by line. send writes to its input,
 * next_line reads its output through a buffer, and a reader thread gathers its standard error
 * under a mutex. Each way of ending goes through finish, which closes the input, and then reap,
 * which waits once and keeps the exit code for later calls. finish has no time limit, so the child
 * must end when its input does, or be killed first.
 */
#include "support/running_program.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/run_program.hpp"

namespace korvelin::testing {

// Standard error is drained on a thread of its own, so a talkative child never blocks.
struct RunningProgram::ErrorReader {
    mutable std::mutex mutex;
    std::string text;
    std::thread thread;

    explicit ErrorReader(int fd) {
        thread = std::thread([this, fd] {
            char buffer[4096];
            while (true) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                // Held for the append alone and not during the blocking read, so standard_error
                // can copy the text while the child is silent.
                std::lock_guard lock(mutex);
                text.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(fd);
        });
    }
    ~ErrorReader() {
        if (thread.joinable()) thread.join();
    }
};

RunningProgram::RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& environment,
                               const std::vector<std::string>& arguments) {
    const Piped child = spawn_piped(program, environment, arguments);
    // On a failed start the members keep their -1: started() is false, send gives false, next_line
    // gives none and finish gives -1.
    if (child.input < 0) return;
    // A child that ends early must not kill us with SIGPIPE when we write to it.
    std::signal(SIGPIPE, SIG_IGN);
    pid_ = child.pid;
    input_ = child.input;
    output_ = child.output;
    errors_ = std::make_unique<ErrorReader>(child.error);
}

RunningProgram::~RunningProgram() {
    finish();
    if (output_ >= 0) ::close(output_);
}

bool RunningProgram::send(const std::string& line) {
    if (input_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(input_, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Lines already buffered come first, even after the child has ended. If one read brings "a\nb\nc",
// this call gives "a" and the next gives "b" without reading; "c" waits for its line feed and is
// not given out if the output ends before one comes.
std::optional<std::string> RunningProgram::next_line(std::chrono::milliseconds guard) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (true) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (output_ < 0) return std::nullopt;
        // Worked out anew on each turn, so interrupted polls and partial lines do not stretch the
        // guard.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{output_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[65536];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(output_);
            output_ = -1;
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

long RunningProgram::peak_memory_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    // The line reads like "VmHWM:  1234 kB": six characters are cut, and stol skips the blanks and
    // stops before the unit. Once the child is reaped its entry is gone and the result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

void RunningProgram::kill_now() {
    // No signal after the child has been reaped, because the system may have given its pid to
    // another process.
    if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
    finish();
}

int RunningProgram::finish() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    return reap();
}

int RunningProgram::reap() {
    // A child can be waited for only once, so later calls answer from the stored code.
    if (exit_code_) return *exit_code_;
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Its standard error is whole once it has ended and the reader has drained it.
    if (errors_ && errors_->thread.joinable()) errors_->thread.join();
    return *exit_code_;
}

std::string RunningProgram::standard_error() const {
    if (!errors_) return {};
    std::lock_guard lock(errors_->mutex);
    return errors_->text;
}

}  // namespace korvelin::testing
