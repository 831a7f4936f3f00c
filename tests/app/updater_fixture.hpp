#pragma once
// A program file to replace, the fake feed, and the updater between them, as the
// self-update's tests use them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "shell/updater.hpp"
#include "state/app_state.hpp"
#include "support/fake_update_feed.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin::testing {

// The version the updater runs as here, below every release the tests offer ("1.23.0"),
// whatever the program's own version is.
inline constexpr const char* kRunningVersion = "1.22.0";

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder of `file` but its own.
inline std::vector<std::string> names_beside(const std::filesystem::path& file) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path() != file) names.push_back(entry.path().filename().string());
    return names;
}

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

    std::string program_bytes() const { return file_bytes(program); }

    // Whatever lies beside the program but itself.
    std::vector<std::string> leftovers() const { return names_beside(program); }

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
    context::Context context = test_context(dir.path() / "data");
    state::AppState state{context.data.database, context.opener};
    commands::App app{.context = context,
                      .state = state,
                      .emit =
                          [this](std::string_view event, std::string_view payload) {
                              std::lock_guard lock(events_mutex);
                              emitted.push_back(std::string(event) + " " + std::string(payload));
                          },
                      .updater = updater};
};

// What an installation in a process of its own answered (see tests/tools/install_update.cpp).
struct InstalledAlone {
    std::string answer;  // "installed", the error, or why the tool did not run
    long growth_kb = -1;
    std::string program;               // with --small-disk: the program's bytes after it
    std::vector<std::string> beside;  // with --small-disk: the other names in its folder
};

// The fixture's updater installs in a fresh process, under `limit` (the tool's option and
// its value) where one is given. Never a fork of this process: the feed's server threads
// run here, and a forked child could wait for good on a lock one of them held.
inline InstalledAlone install_alone(const UpdaterFixture& f, const std::vector<std::string>& limit = {}) {
    const shell::UpdaterSettings& settings = f.updater->settings;
    std::vector<std::string> arguments = {settings.feed_url, settings.public_key, settings.extra_ca_file,
                                          settings.target.string(), settings.running_version,
                                          "--largest-package", std::to_string(settings.largest_package)};
    arguments.insert(arguments.end(), limit.begin(), limit.end());
    // Under the address sanitizer, freed memory waits in its quarantine and a fresh process
    // takes new pages for everything: its peak would be the sanitizer's, not the updater's.
    std::vector<std::string> environment = environment_without({"ASAN_OPTIONS"});
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan_options ? asan_options : "") + ":quarantine_size_mb=0");
    const Finished finished = run_program(KORVELIN_INSTALL_UPDATE, environment, "", arguments);
    const nlohmann::json said = nlohmann::json::parse(finished.standard_output, nullptr, false);
    InstalledAlone installed;
    if (finished.exit_code != 0 || !said.is_object() || !said.contains("answer")) {
        installed.answer = "install-update " + std::to_string(finished.exit_code) + ": " + finished.standard_output +
                           finished.standard_error;
        return installed;
    }
    installed.answer = said["answer"].get<std::string>();
    installed.growth_kb = said.value("growth_kb", -1L);
    installed.program = said.value("program", std::string());
    installed.beside = said.value("beside", std::vector<std::string>());
    return installed;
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
