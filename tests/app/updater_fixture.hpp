#pragma once
// A program file to replace, the fake feed, and the updater between them, as the
// self-update's tests use them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "shell/updater.hpp"
#include "state/app_state.hpp"
#include "support/fake_update_feed.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {

// The version the updater runs as here, below every release the tests offer ("1.23.0"),
// whatever the program's own version is.
inline constexpr const char* kRunningVersion = "1.22.0";

struct UpdaterFixture {
    explicit UpdaterFixture(std::string running_version = kRunningVersion) {
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program, std::ios::binary) << old_program;
        std::filesystem::permissions(program, std::filesystem::perms(0755));
        updater->settings = shell::UpdaterSettings{
            .feed_url = feed.manifest_url(),
            .public_key = feed.public_key(),
            .running_version = std::move(running_version),
            .extra_ca_file = feed.ca_file(),
            .target = program,
            .restart = [this]() -> Status {
                ++restarts;
                return {};
            },
        };
    }

    std::string program_bytes() const {
        std::ifstream in(program, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Whatever lies beside the program but itself.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(program.parent_path()))
            if (entry.path() != program) names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<std::string> events() {
        std::lock_guard lock(events_mutex);
        return emitted;
    }

    TempDir dir;
    FakeUpdateFeed feed{dir.path()};
    std::filesystem::path program = dir.path() / "bin" / "korvelin";
    const std::string old_program = "#!/bin/sh\necho old\n";
    std::atomic<int> restarts{0};
    std::mutex events_mutex;
    std::vector<std::string> emitted;
    std::shared_ptr<shell::Updater> updater = std::make_shared<shell::Updater>();
    state::AppState state;
    commands::App app{.state = &state,
                      .emit =
                          [this](std::string_view event, std::string_view payload) {
                              std::lock_guard lock(events_mutex);
                              emitted.push_back(std::string(event) + " " + std::string(payload));
                          },
                      .updater = updater};
};

// Runs `body` in a forked child and gives what it returned (its limits and mounts stay
// in the child). The child calls no command through the router: its pools' threads
// stayed in the parent.
inline std::string in_child(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        const std::string said = body();
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t written = ::write(pipe_ends[1], said.data() + at, said.size() - at);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string heard;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        heard.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return heard;
}

// Another process holding the lock of `path` until the value goes away, as an
// installation still writing its temporary file does.
struct LockHeldElsewhere {
    explicit LockHeldElsewhere(const std::filesystem::path& path) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char said = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &said, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char said = 'n';
        held = ::read(ready[0], &said, 1) == 1 && said == 'y';
        ::close(ready[0]);
    }
    ~LockHeldElsewhere() {
        ::close(release[1]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    pid_t pid = -1;
    int release[2] = {-1, -1};
    bool held = false;
};

}  // namespace korvelin::testing
