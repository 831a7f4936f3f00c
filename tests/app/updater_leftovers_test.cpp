// What an installation killed mid-write leaves beside the program goes with the next
// installation or start; a temporary file still being written stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "command_call.hpp"
#include "support/run_program.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

void plant(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\necho half a progr";
    fs::permissions(path, fs::perms(0755));
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdaterLeftovers, NextInstallationRemovesFreeLeftoversOnly) {
    testing::UpdaterFixture f;
    const fs::path folder = f.program.parent_path();
    plant(folder / ".korvelin.new-abc");
    plant(folder / ".korvelin.new-held");
    std::ofstream(folder / "korvelin.new-abc") << "not ours";  // no leading dot
    testing::LockHeldElsewhere writer(folder / ".korvelin.new-held");
    ASSERT_TRUE(writer.held);

    f.feed.offer("1.23.0", std::nullopt, {.bytes = "#!/bin/sh\necho new\n"});
    Result<std::string> answer = testing::call_command(f.app, "update_install");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(f.program_bytes(), "#!/bin/sh\necho new\n");
    EXPECT_EQ(sorted(f.leftovers()), (std::vector<std::string>{".korvelin.new-held", "korvelin.new-abc"}));
}

// No feed here: a child forked beside its server's threads could wait for good on a lock
// one of them held at the fork.
TEST(UpdaterLeftovers, KilledInstallationLeavesAFileTheNextOneRemoves) {
    testing::TempDir dir;
    const fs::path program = dir.path() / "korvelin";
    const std::string old_program = "#!/bin/sh\necho old\n";
    std::ofstream(program, std::ios::binary) << old_program;
    const pid_t pid = ::fork();
    if (pid == 0) {
        (void)shell::install_file(program, std::string(256u << 20, 'b'));
        ::_exit(0);
    }
    // Killed once its temporary file exists, well before 256 MiB are on disk.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testing::names_beside(program).empty() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the installation ended before it was killed";
    const std::vector<std::string> left = testing::names_beside(program);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".korvelin.new-")) << left[0];
    EXPECT_EQ(testing::file_bytes(program), old_program);

    ASSERT_TRUE(shell::install_file(program, "#!/bin/sh\necho new\n"));
    EXPECT_TRUE(testing::names_beside(program).empty());
}

// The program itself, copied into a folder of its own: it sweeps at start, before the
// window (which cannot open here, for want of a display).
TEST(UpdaterLeftovers, ProgramStartRemovesFreeLeftoversOnly) {
    testing::TempDir dir;
    const fs::path program = dir.path() / "bin" / "korvelin";
    fs::create_directories(program.parent_path());
    fs::copy_file(KORVELIN_PROGRAM, program);
    plant(program.parent_path() / ".korvelin.new-abc");
    plant(program.parent_path() / ".korvelin.new-held");
    testing::LockHeldElsewhere writer(program.parent_path() / ".korvelin.new-held");
    ASSERT_TRUE(writer.held);

    std::vector<std::string> environment =
        testing::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "KORVELIN_DATA"});
    environment.push_back("KORVELIN_DATA=" + (dir.path() / "data").string());
    testing::Finished finished = testing::run_program(program, environment);
    EXPECT_EQ(finished.exit_code, 101) << finished.standard_error;
    EXPECT_FALSE(fs::exists(program.parent_path() / ".korvelin.new-abc"));
    EXPECT_TRUE(fs::exists(program.parent_path() / ".korvelin.new-held"));
}

}  // namespace
}  // namespace korvelin
