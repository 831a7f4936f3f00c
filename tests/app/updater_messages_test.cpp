// The updater's failures in Russian, each with its kind and the library's detail after a
// dash: a full disk, a file-size limit, a transfer cut short, an error status, no server.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "command_call.hpp"
#include "commands/update.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

const std::string kNotChecked = "обновления не проверены: ";
const std::string kNotInstalled = "обновление не установлено: ";
const std::string kPackage = "#!/bin/sh\necho new\n" + std::string(1'000'000, 'n');

TEST(UpdaterMessages, TransferFailuresByKind) {
    struct Case {
        const char* what;
        std::function<void(testing::UpdaterFixture&)> arrange;
        std::string expected;
    };
    const Case cases[] = {
        {"a package cut short",
         [](testing::UpdaterFixture& f) {
             f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage, .cut_after = 4 * 65536});
         },
         kNotInstalled + "соединение оборвалось — transfer closed with " + std::to_string(kPackage.size() - 4 * 65536) +
             " bytes remaining to read"},
        {"a missing package",
         [](testing::UpdaterFixture& f) { f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage, .status = 404}); },
         kNotInstalled + "сервер ответил 404"},
        {"a failing feed",
         [](testing::UpdaterFixture& f) {
             f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
             f.feed.set_manifest("сбой", 500);
         },
         kNotChecked + "сервер ответил 500"},
    };
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        c.arrange(f);
        Result<std::string> answer = testing::call_command(f.app, "update_install");
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error(), c.expected) << c.what;
        EXPECT_EQ(f.program_bytes(), f.old_program) << c.what;
        EXPECT_TRUE(f.leftovers().empty()) << c.what;
    }

    testing::UpdaterFixture closed;
    closed.updater->settings.feed_url = "https://127.0.0.1:1/korvelin/latest.json";
    Result<std::string> answer = testing::call_command(closed.app, "update_check");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with(kNotChecked + "не удалось соединиться — ")) << answer.error();
}

// Both run the whole installation in a child, where the limit or the small disk stays.
TEST(UpdaterMessages, FileSizeLimitReadsAsNoSpace) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
    const std::string said = testing::in_child([&] {
        const rlimit limit{.rlim_cur = 64 * 1024, .rlim_max = 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        Status installed = commands::update_install(f.app);
        return installed ? std::string("installed") : installed.error();
    });
    EXPECT_EQ(said, kNotInstalled + "нет места на диске — File too large");
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_TRUE(f.leftovers().empty());
}

TEST(UpdaterMessages, FullDiskReadsAsNoSpace) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
    const std::string said = testing::in_child([&] {
        // A disk of 256 KiB over the program's folder, seen by this child only.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", f.program.parent_path().c_str(), "tmpfs", 0, "size=256k") != 0)
            return std::string("no disk");
        std::ofstream(f.program, std::ios::binary) << f.old_program;
        Status installed = commands::update_install(f.app);
        std::string leftovers;
        for (const std::string& name : f.leftovers()) leftovers += " " + name;
        return (installed ? std::string("installed") : installed.error()) + "|" + f.program_bytes() + "|" + leftovers;
    });
    if (said == "no disk") GTEST_SKIP() << "this test cannot mount a small disk here";
    EXPECT_EQ(said, kNotInstalled + "нет места на диске — No space left on device|" + f.old_program + "|");
}

}  // namespace
}  // namespace korvelin
