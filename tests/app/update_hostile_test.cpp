// A feed that lies about its size or speed: a manifest without end, a package that drips
// or never ends. Each is refused without the program holding what it was sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <fstream>
#include <string>

#include "command_call.hpp"
#include "commands/update.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

const std::string kNotChecked = "обновления не проверены: ";
const std::string kNotInstalled = "обновление не установлено: ";
constexpr std::uint64_t kMiB = 1 << 20;

std::string new_program(std::size_t size = 300'000) {
    const std::string head = "#!/bin/sh\necho new\n";
    return head + std::string(size - head.size(), 'n');
}

TEST(UpdateHostile, ManifestPastOneMebibyteIsRefused) {
    struct Case {
        std::uint64_t size;  // of the whole answer
        bool refused;
    };
    const Case cases[] = {{kMiB, false}, {kMiB + 1, true}, {2 * kMiB, true}};
    for (const bool announced : {true, false}) {
        for (const Case& c : cases) {
            testing::UpdaterFixture f;
            // White space after the document leaves it the same JSON: only its size is wrong.
            const std::string manifest = testing::release_manifest("1.23.0", std::nullopt, f.feed.package_url(),
                                                                   testing::to_base64("не проверяется"));
            f.feed.set_manifest(manifest);
            f.feed.pad_manifest(c.size - manifest.size(), announced);
            const std::string what = std::to_string(c.size) + (announced ? " announced" : " streamed");
            Result<std::string> checked = testing::call_command(f.app, "update_check");
            if (!c.refused) {
                ASSERT_TRUE(checked) << what << ": " << checked.error();
                EXPECT_EQ(*checked, R"({"version":"1.23.0","notes":null})") << what;
                continue;
            }
            ASSERT_FALSE(checked) << what;
            EXPECT_EQ(checked.error(), kNotChecked + "ответ больше 1 МиБ") << what;
            Result<std::string> installed = testing::call_command(f.app, "update_install");
            ASSERT_FALSE(installed) << what;
            EXPECT_EQ(installed.error(), kNotChecked + "ответ больше 1 МиБ") << what;
            EXPECT_EQ(f.program_bytes(), f.old_program) << what;
        }
    }
}

TEST(UpdateHostile, DrippingPackageIsGivenUp) {
    testing::UpdaterFixture f;
    f.updater->settings.slow_download_seconds = 2;
    // Ten bytes a second: 30 s for the whole package, far past the window.
    f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program(300), .piece = 1, .pace_ms = 100});
    Result<std::string> answer = testing::call_command(f.app, "update_install");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with(kNotInstalled + "сервер не ответил вовремя")) << answer.error();
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_TRUE(f.leftovers().empty());
    EXPECT_EQ(f.restarts, 0);
}

// Bursts that lift the current speed over the floor now and then, far too few bytes on
// the whole: 6,000 bytes every 12 s is 500 B/s, half of what a window of 10 s asks.
TEST(UpdateHostile, BurstsBelowTheMeanSpeedAreGivenUp) {
    testing::UpdaterFixture f;
    f.updater->settings.slow_download_seconds = 10;
    f.feed.offer("1.23.0", std::nullopt,
                 {.bytes = new_program(60'000), .piece = 6'000, .pace_ms = 12'000, .first_piece_at_once = true});
    const auto started = std::chrono::steady_clock::now();
    Result<std::string> answer = testing::call_command(f.app, "update_install");
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer) << "installed after " << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s";
    EXPECT_TRUE(answer.error().starts_with(kNotInstalled + "сервер не ответил вовремя")) << answer.error();
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_TRUE(f.leftovers().empty());
    EXPECT_EQ(f.restarts, 0);
}

// While the package arrives and waits for its signature, nobody but its owner may write
// it, and nothing may run it.
TEST(UpdateHostile, TheDownloadedPackageIsOnlyTheOwnersUntilItsSignatureHolds) {
    testing::UpdaterFixture f;
    const std::string package = new_program();
    f.feed.offer("1.23.0", std::nullopt, {.bytes = package});
    f.feed.hold_package();
    std::future<Result<std::string>> installing =
        std::async(std::launch::async, [&] { return testing::call_command(f.app, "update_install"); });
    f.feed.wait_for_package_request();
    const std::vector<std::string> waiting = f.leftovers();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(waiting[0].starts_with(".korvelin.new-")) << waiting[0];
    struct stat st {};
    ASSERT_EQ(::stat((f.program.parent_path() / waiting[0]).c_str(), &st), 0);
    f.feed.release_package();
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    Result<std::string> done = installing.get();
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(f.program_bytes(), package);
    EXPECT_EQ(std::filesystem::status(f.program).permissions(), std::filesystem::perms(0755));
}

// An endless package is refused at the bound (a small one here; the program's is 512 MiB)
// whichever its signature's form; a prehashed one goes to the file as it comes, so the
// program never holds it.
TEST(UpdateHostile, EndlessPackageIsRefusedAtTheBound) {
    for (const bool announced : {true, false}) {
        for (const char* algorithm : {"ED", "Ed"}) {
            testing::UpdaterFixture f;
            f.updater->settings.largest_package = 64 * kMiB;
            f.feed.offer("1.23.0", std::nullopt,
                         {.bytes = new_program(), .announce_length = announced, .filler = 1ull << 40}, algorithm);
            const testing::InstalledAlone peak = testing::install_alone(f);
            const std::string what = std::string(algorithm) + (announced ? " announced" : " streamed");
            EXPECT_EQ(peak.answer, kNotInstalled + "сборка больше 64 МиБ") << what;
            if (std::string_view(algorithm) == "ED") {
                EXPECT_GE(peak.growth_kb, 0) << what;
                EXPECT_LT(peak.growth_kb, 16 * 1024) << what;
            }
            EXPECT_EQ(f.program_bytes(), f.old_program) << what;
            EXPECT_TRUE(f.leftovers().empty()) << what;
            EXPECT_EQ(f.restarts, 0) << what;
        }
    }
}

// A package under a prehashed signature never stays in memory; under a plain one it is
// held once, in a buffer of the announced length.
TEST(UpdateHostile, PackageIsHeldAtMostOnce) {
    const std::string package = new_program(40 * kMiB);
    // What the transfer itself takes (its library's buffers and certificates) is well
    // under this.
    constexpr long kOverheadKb = 16 * 1024;
    struct Case {
        const char* algorithm;
        long most_kb;
    };
    const Case cases[] = {{"ED", kOverheadKb}, {"Ed", static_cast<long>(package.size() / 1024) + kOverheadKb}};
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        f.feed.offer("1.23.0", std::nullopt, {.bytes = package}, c.algorithm);
        const testing::InstalledAlone peak = testing::install_alone(f);
        EXPECT_EQ(peak.answer, "installed") << c.algorithm;
        EXPECT_GE(peak.growth_kb, 0) << c.algorithm;
        EXPECT_LT(peak.growth_kb, c.most_kb) << c.algorithm;
        EXPECT_EQ(f.program_bytes(), package) << c.algorithm;
        EXPECT_TRUE(f.leftovers().empty()) << c.algorithm;
    }
}

}  // namespace
}  // namespace korvelin
