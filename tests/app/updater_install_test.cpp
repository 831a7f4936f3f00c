// `update_install` on a temporary copy of the program: only a verified package takes
// its place, atomically, and only then the program restarts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "command_call.hpp"
#include "commands/update.hpp"
#include "support/without_root_override.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

// Runs `update_install` against the local feed, with a small shell script in a temporary folder
// standing as the program. Afterwards the tests look at the same few traces: the returned text,
// the program's bytes, the names left beside it, the restart count and, in places, the requests
// the feed saw. A success must change the bytes and restart once; a failure must leave all of
// these as they were and begin its message with this prefix.
const std::string kNotInstalled = "обновление не установлено: ";

// 19 bytes of script and 300,000 of filler make 300,019, above 256 KiB (262,144), so a download
// passes that progress step exactly once. Every call gives the same bytes, so the result can be
// compared with the installed file.
std::string new_program() { return "#!/bin/sh\necho new\n" + std::string(300'000, 'n'); }

ino_t inode_of(const fs::path& path) {
    // Zeroed first, so a path that cannot be read gives inode 0 rather than garbage.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(UpdaterInstall, VerifiedPackageReplacesTheProgramAndRestarts) {
    // Once with the package's length announced by the server and once without, since progress has
    // a total only in the first case.
    for (const bool announced : {true, false}) {
        testing::UpdaterFixture f;
        const ino_t before = inode_of(f.program);
        f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program(), .announce_length = announced});
        Result<std::string> answer = testing::call_command(f.app, "update_install");
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, "null");
        EXPECT_EQ(f.program_bytes(), new_program());
        // A different inode shows that a new file took the name, rather than the old one being
        // rewritten in place.
        EXPECT_NE(inode_of(f.program), before);
        // The new file needs the execute bits too, or the restart would have nothing it could run.
        EXPECT_EQ(fs::status(f.program).permissions(), fs::perms(0755));
        EXPECT_TRUE(f.leftovers().empty());
        EXPECT_EQ(f.restarts, 1);

        const std::vector<std::string> events = f.events();
        ASSERT_FALSE(events.empty());
        const std::string total = announced ? std::to_string(new_program().size()) : "null";
        if (announced) {
            // The last event is the whole package, at 100 %.
            EXPECT_EQ(events.back(), "update-progress {\"downloaded\":" + std::to_string(new_program().size()) +
                                         ",\"total\":" + total + "}");
        } else {
            // The first piece and the one that passed 256 KiB; nothing when it ended.
            EXPECT_EQ(events.size(), 2u);
        }
        // The total stays the same from the first event to the last: 300019 when announced, null
        // when not.
        for (const std::string& event : events) EXPECT_TRUE(event.ends_with(",\"total\":" + total + "}")) << event;
    }
}

TEST(UpdaterInstall, FailedInstallationLeavesTheProgramAlone) {
    struct Case {
        const char* what;
        std::function<void(testing::UpdaterFixture&)> arrange;
        std::string reason;  // what follows the prefix; empty: anything
    };
    const Case cases[] = {
        {"a signature of other bytes",
         [](testing::UpdaterFixture& f) {
             f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program()});
             // The order matters: `offer` signs the original bytes, then only the served package
             // is swapped, so the signature no longer covers what arrives.
             f.feed.set_package({.bytes = new_program() + "!"});
         },
         "подпись не сошлась"},
        {"a signature by another key",
         [](testing::UpdaterFixture& f) {
             const testing::SigningKey other = testing::make_signing_key();
             // The signature is correct for these very bytes but made by a key the updater does
             // not hold. `offer` would sign with the feed's key, so manifest and package are set
             // separately.
             f.feed.set_manifest(testing::release_manifest(
                 "1.23.0", std::nullopt, f.feed.package_url(),
                 testing::signature_base64(testing::sign_package(other, new_program(), testing::release_comment("1.23.0")))));
             f.feed.set_package({.bytes = new_program()});
         },
         "подпись не сошлась"},
        {"a missing package",
         [](testing::UpdaterFixture& f) {
             f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program(), .status = 404});
         },
         ""},
    };
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        c.arrange(f);
        Result<std::string> answer = testing::call_command(f.app, "update_install");
        ASSERT_FALSE(answer) << c.what;
        EXPECT_TRUE(answer.error().starts_with(kNotInstalled)) << answer.error();
        if (!c.reason.empty()) {
            EXPECT_EQ(answer.error(), kNotInstalled + c.reason) << c.what;
        }
        EXPECT_EQ(f.program_bytes(), f.old_program) << c.what;
        EXPECT_TRUE(f.leftovers().empty()) << c.what;
        EXPECT_EQ(f.restarts, 0) << c.what;
    }
}

TEST(UpdaterInstall, ReadOnlyProgramFolderIsNamedAndNothingIsDownloaded) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program()});
    const fs::path folder = f.program.parent_path();
    // Without write permission on the folder no new file can be created in it, even though the
    // program file's own mode still allows writing.
    fs::permissions(folder, fs::perms(0555));
    Status installed;
    Status written;
    {
        // Root ignores mode bits, and without this guard both calls would succeed under root. It
        // covers just these two calls.
        testing::WithoutRootOverride obey_modes;
        installed = commands::update_install(f.app);
        // The lower-level call gives the bare reason; the command puts the prefix before it.
        written = shell::install_file(f.program, new_program());
    }
    // Restored before the assertions, because a failing ASSERT returns at once and the temporary
    // folder could then not be emptied.
    fs::permissions(folder, fs::perms(0755));
    const std::string reason = "папка программы " + folder.string() + " недоступна для записи";
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kNotInstalled + reason);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), reason);
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_TRUE(f.leftovers().empty());
    EXPECT_EQ(f.restarts, 0);
    // Only the manifest was requested, so the folder is tried before the download starts.
    EXPECT_EQ(f.feed.targets(), std::vector<std::string>{"/korvelin/latest.json"});
}

TEST(UpdaterInstall, SecondInstallationWhileOneRunsIsRefused) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program()});
    // Held before the first installation starts, so it cannot finish before the second one is
    // tried.
    f.feed.hold_package();
    std::future<Result<std::string>> first =
        std::async(std::launch::async, [&] { return testing::call_command(f.app, "update_install"); });
    // Without this wait the second call might run first and become the one that is accepted.
    f.feed.wait_for_package_request();
    Result<std::string> second = testing::call_command(f.app, "update_install");
    // Released before any assertion: a failing one would leave the test, and the destructor of
    // `first` would wait forever for a held download.
    f.feed.release_package();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), kNotInstalled + "установка уже идёт");
    Result<std::string> done = first.get();
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(f.program_bytes(), new_program());
    // The refused call restarted nothing. The fixture's restart only counts, so the test process
    // goes on.
    EXPECT_EQ(f.restarts, 1);
    // Once it ended, a new one may start (and finds the same release again).
    EXPECT_TRUE(testing::call_command(f.app, "update_install"));
}

}  // namespace
}  // namespace korvelin
