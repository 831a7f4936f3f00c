// `update_check` against a loopback HTTPS feed: what is newer, what is offered, and how a
// feed that cannot be used is reported.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "command_call.hpp"
#include "shell/updater.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

// Runs the update commands by name through `call_command`, so the assertions see what the caller
// gets: JSON on success, a Russian sentence on failure. Most tests build an `UpdaterFixture`,
// change what its local feed serves or one of the updater's settings, and then call. A fixture
// keeps its feed, program file and restart counter between calls, so a test can change the
// manifest and ask again, or check once at the end that nothing was replaced.
const std::string kCheckFailed = "обновления не проверены: ";

// Signs with the feed's own key, the one the fixture's updater holds, so a manifest written by
// hand is wrong only in the part its case is about.
std::string signature_for(const testing::FakeUpdateFeed& feed, const std::string& package) {
    return testing::signature_base64(testing::sign_package(feed.key(), package, testing::release_comment("1.23.0")));
}

TEST(UpdaterFeed, NewerReleaseIsOfferedWithItsNotes) {
    testing::UpdaterFixture f;
    // Absent notes must come out as JSON null, not as an empty string or a missing field.
    f.feed.offer("1.23.0", std::nullopt, {.bytes = "new"});
    Result<std::string> answer = testing::call_command(f.app, "update_check");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, R"({"version":"1.23.0","notes":null})");

    // The same fixture is asked again, so the second answer has to come from the new manifest.
    // These notes hold a real line break.
    f.feed.offer("1.23.0", "- Лента: «быстрее»\n- **app:** окно", {.bytes = "new"});
    answer = testing::call_command(f.app, "update_check");
    ASSERT_TRUE(answer) << answer.error();
    // In a raw string `\n` is two characters, the JSON escape of that line break. The Cyrillic and
    // the quotation marks pass through unescaped.
    EXPECT_EQ(*answer, R"({"version":"1.23.0","notes":"- Лента: «быстрее»\n- **app:** окно"})");
    // Two checks make two manifest requests and none for the package: a check reads the feed anew
    // and downloads nothing else.
    EXPECT_EQ(f.feed.targets(), (std::vector<std::string>{"/korvelin/latest.json", "/korvelin/latest.json"}));
}

TEST(UpdaterFeed, SameOrOlderReleaseIsNoneAndCannotBeInstalled) {
    // Against 1.22.0, the first is equal, 1.21.9 loses on the middle number despite its larger
    // last one, and 0.99.99 loses on the first despite two larger ones after it. The first number
    // that differs decides.
    for (const char* version : {testing::kRunningVersion, "1.21.9", "0.99.99"}) {
        testing::UpdaterFixture f;
        f.feed.offer(version, "заметки", {.bytes = "new"});
        Result<std::string> answer = testing::call_command(f.app, "update_check");
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, "null") << version;
        Result<std::string> installed = testing::call_command(f.app, "update_install");
        ASSERT_FALSE(installed) << version;
        // Having nothing to install is a plain answer of its own, without the "not checked"
        // prefix.
        EXPECT_EQ(installed.error(), "новой версии нет");
        EXPECT_EQ(f.program_bytes(), f.old_program);
        EXPECT_EQ(f.restarts, 0);
    }
}

TEST(UpdaterFeed, VersionsCompareAsThreeNumbers) {
    testing::UpdaterFixture f("1.23.0");
    // Compared as text, "1.100.0" would sort before "1.23.0", because '1' comes before '2'. As
    // numbers, 100 is above 23, so it is offered.
    f.feed.offer("1.100.0", std::nullopt, {.bytes = "new"});
    Result<std::string> answer = testing::call_command(f.app, "update_check");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, R"({"version":"1.100.0","notes":null})");

    EXPECT_EQ(shell::parse_version("1.22.2"), (std::array<std::uint64_t, 3>{1, 22, 2}));
    // Wrong counts, a prefix, a letter, an empty part, a trailing space and signs are all refused.
    // A lenient number parser would let the signs through.
    for (const char* bad : {"1.22", "1.22.2.1", "v1.22.2", "1.22.x", "1..2", "", "1.22.2 ", "-1.2.3", "+1.2.3"})
        EXPECT_EQ(shell::parse_version(bad), std::nullopt) << bad;
}

TEST(UpdaterFeed, UnusableFeedIsReportedAsNotChecked) {
    testing::UpdaterFixture f;
    const std::string good_signature = signature_for(f.feed, "new");
    struct Case {
        const char* what;
        std::string manifest;
        int status;
        std::string reason;  // what follows the prefix; empty: anything
    };
    // A list is valid JSON but not an object, so it reads the same as broken JSON. The http
    // address is refused for its scheme, before any signature matters.
    const Case cases[] = {
        {"no linux-x86_64",
         R"({"version":"1.23.0","notes":null,"platforms":{"windows-x86_64":{"url":"https://x/","signature":"x"}}})", 200,
         "в манифесте обновлений нет сборки для linux-x86_64"},
        {"no platforms", R"({"version":"1.23.0"})", 200, "в манифесте обновлений нет сборки для linux-x86_64"},
        {"bad JSON", R"({"version":"1.23.0",)", 200, "манифест обновлений не разобран"},
        {"a list", "[]", 200, "манифест обновлений не разобран"},
        {"a two-number version", testing::release_manifest("1.23", std::nullopt, f.feed.package_url(), good_signature),
         200, "в манифесте обновлений нет версии из трёх чисел"},
        {"no signature", R"({"version":"1.23.0","platforms":{"linux-x86_64":{"url":"https://127.0.0.1/x"}}})", 200,
         "в манифесте обновлений нет адреса или подписи сборки"},
        {"an http package",
         testing::release_manifest("1.23.0", std::nullopt, "http://127.0.0.1:1/korvelin", good_signature), 200,
         "адрес сборки не https: http://127.0.0.1:1/korvelin"},
        {"404", "нет", 404, "сервер ответил 404"},
    };
    for (const Case& c : cases) {
        f.feed.set_manifest(c.manifest, c.status);
        // Both commands start from the manifest, so an installation that fails there gives the
        // same "not checked" message as a check.
        for (const char* command : {"update_check", "update_install"}) {
            Result<std::string> answer = testing::call_command(f.app, command);
            ASSERT_FALSE(answer) << c.what;
            EXPECT_TRUE(answer.error().starts_with(kCheckFailed)) << c.what << ": " << answer.error();
            if (!c.reason.empty()) {
                EXPECT_EQ(answer.error(), kCheckFailed + c.reason) << c.what;
            }
        }
    }
    // Once after the loop is enough: a replacement or restart in any of the cases would still show
    // here.
    EXPECT_EQ(f.program_bytes(), f.old_program);
    EXPECT_EQ(f.restarts, 0);
}

TEST(UpdaterFeed, UnreachableOrUntrustedFeedIsReportedAsNotChecked) {
    // The control: this fixture keeps its working settings and must still succeed in the last
    // line.
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = "new"});

    testing::UpdaterFixture untrusted;  // a feed whose certificate the updater does not trust
    untrusted.updater->settings.extra_ca_file = "";
    untrusted.feed.offer("1.23.0", std::nullopt, {.bytes = "new"});

    testing::UpdaterFixture closed;
    {
        testing::TempDir gone;
        // A port that was open a moment ago and no longer is.
        std::string url;
        {
            // The address is copied out before the inner block ends and the server goes away with
            // it. `gone` is declared outside, so the folder outlives the feed that uses it.
            testing::FakeUpdateFeed short_lived(gone.path());
            url = short_lived.manifest_url();
        }
        closed.updater->settings.feed_url = url;
    }
    testing::UpdaterFixture plain;  // the feed's address given as http
    // Same host, port and path as the running feed; only the scheme differs.
    plain.updater->settings.feed_url = "http://127.0.0.1:" + std::to_string(plain.feed.port()) + "/korvelin/latest.json";

    // Pointers, because a fixture holds a mutex and callbacks bound to its own address and so
    // cannot be copied.
    const std::pair<testing::UpdaterFixture*, std::string> cases[] = {
        {&untrusted, "защищённое соединение не установлено"},
        {&closed, "не удалось соединиться"},
        {&plain, "адрес не подходит"},
    };
    for (const auto& [fixture, kind] : cases) {
        Result<std::string> answer = testing::call_command(fixture->app, "update_check");
        ASSERT_FALSE(answer);
        // In Russian words only, without the network library's English.
        EXPECT_EQ(answer.error(), kCheckFailed + kind);
    }
    EXPECT_TRUE(plain.feed.targets().empty());
    EXPECT_TRUE(testing::call_command(f.app, "update_check"));
}

TEST(UpdaterFeed, WithoutUpdaterBothCommandsSaySo) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    // `.updater` is left out and keeps its default. Both commands have to notice that before they
    // use it.
    const commands::App app{.context = ctx, .state = state, .emit = {}};
    for (const char* command : {"update_check", "update_install"}) {
        Result<std::string> answer = testing::call_command(app, command);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "обновления не настроены");
    }
}

}  // namespace
}  // namespace korvelin
