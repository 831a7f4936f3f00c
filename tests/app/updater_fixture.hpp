#pragma once
// A program file to replace, the fake feed, and the updater between them, as the
// self-update's tests use them.
#include <atomic>
#include <filesystem>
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

struct UpdaterFixture {
    explicit UpdaterFixture(std::string running_version = "1.22.2") {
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

}  // namespace korvelin::testing
