// The updater's failures in Russian, each with its kind and the library's detail after a
// dash: a full disk, a file-size limit, a transfer cut short, an error status, no server.
#include <gtest/gtest.h>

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
         kNotInstalled + "соединение оборвалось"},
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
    // «Could not connect to server» stays out: the user reads Russian words only.
    EXPECT_EQ(answer.error(), kNotChecked + "не удалось соединиться");
}

// Both install in a process of their own, where the limit or the small disk stays.
TEST(UpdaterMessages, FileSizeLimitReadsAsNoSpace) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
    const testing::InstalledAlone installed = testing::install_alone(f, {"--file-size-limit", "65536"});
    EXPECT_EQ(installed.answer, kNotInstalled + "нет места на диске");
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_TRUE(f.leftovers().empty());
}

TEST(UpdaterMessages, FullDiskReadsAsNoSpace) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
    // A disk of 256 KiB over the program's folder, seen by that process only.
    const testing::InstalledAlone installed = testing::install_alone(f, {"--small-disk", "256k"});
    if (installed.answer == "no disk") GTEST_SKIP() << "this test cannot mount a small disk here";
    EXPECT_EQ(installed.answer, kNotInstalled + "нет места на диске");
    EXPECT_EQ(installed.program, f.old_program);
    EXPECT_TRUE(installed.beside.empty());
}

}  // namespace
}  // namespace korvelin
