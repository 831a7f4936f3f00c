// A release's signature names its version: a validly signed package of another release,
// announced under a newer number, is refused before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "command_call.hpp"
#include "shell/signature.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

// The tests set the version a manifest announces against the one in the signature's trusted
// comment. The signature is made with the feed's own key over the very bytes served, so in the
// refused cases the version is the one thing left to object to. A refusal must leave the program
// file, its folder and the restart count as they were. The last test asks shell::signed_version
// directly how the field is read.
const std::string kNotInstalled = "обновление не установлено: ";

// The version is part of the text, so the bytes of two releases differ and a comparison tells
// which one was installed.
std::string program_of(const std::string& version) {
    return "#!/bin/sh\necho 'Korvelin " + version + "'\n" + std::string(200'000, '#');
}

// A file put in place by a rename has another inode even when its bytes are equal, so this catches
// a replacement that a comparison of contents would miss. The struct starts zeroed: a failed stat
// gives 0.
ino_t inode_of(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// The feed announces `announced` with `package` signed by the feed's own key under
// `trusted_comment`.
void announce(testing::UpdaterFixture& f, const std::string& announced, const std::string& package,
              const std::string& trusted_comment) {
    // The trusted comment is signed together with the package, so a case has to sign its comment
    // here; changing it afterwards would fail as a bad signature before the version is compared.
    const std::string signature =
        testing::signature_base64(testing::sign_package(f.feed.key(), package, trusted_comment));
    f.feed.set_manifest(testing::release_manifest(announced, std::nullopt, f.feed.package_url(), signature));
    f.feed.set_package({.bytes = package});
}

TEST(UpdaterReplay, OlderSignedReleaseUnderANewerNumberIsRefused) {
    struct Case {
        const char* what;
        std::string announced;
        std::string trusted_comment;
        std::string reason;
    };
    // Fields are parted by tabs, and a field gives the version only if it begins with "version:".
    // So "xversion:9.0.0" and "file:korvelin version:9.0.0" give none, though both contain the
    // announced number. Two such fields, or one with nothing after the colon, count as no version
    // as well. Versions are compared as text: 1.23.00 is not 1.23.0, even if the numbers are
    // equal.
    const Case cases[] = {
        {"an older release replayed", "9.0.0", testing::release_comment("1.20.0"),
         "подписанная версия 1.20.0 не совпадает с объявленной 9.0.0"},
        {"no version field", "1.23.0", "timestamp:1763600000\tfile:korvelin\thashed", "в подписи нет версии"},
        {"the number written otherwise", "1.23.0", testing::release_comment("1.23.00"),
         "подписанная версия 1.23.00 не совпадает с объявленной 1.23.0"},
        {"a field that only ends in version:", "9.0.0", "timestamp:1763600000\txversion:9.0.0\thashed",
         "в подписи нет версии"},
        {"two versions", "9.0.0", "version:9.0.0\tversion:1.20.0", "в подписи нет версии"},
        {"an empty version", "9.0.0", "version:", "в подписи нет версии"},
        {"the version in a field's middle", "9.0.0", "file:korvelin version:9.0.0", "в подписи нет версии"},
    };
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        const ino_t before = inode_of(f.program);
        // The package is the 1.20.0 program in each case; only the announced number and the
        // comment vary.
        announce(f, c.announced, program_of("1.20.0"), c.trusted_comment);
        Result<std::string> answer = testing::call_command(f.app, "update_install");
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error(), kNotInstalled + c.reason) << c.what;
        EXPECT_EQ(f.program_bytes(), f.old_program) << c.what;
        EXPECT_EQ(inode_of(f.program), before) << c.what;
        EXPECT_TRUE(f.leftovers().empty()) << c.what;
        EXPECT_EQ(f.restarts, 0) << c.what;
    }
}

TEST(UpdaterReplay, ReleaseSignedWithItsOwnVersionInstalls) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", "- новая версия", {.bytes = program_of("1.23.0")});
    Result<std::string> answer = testing::call_command(f.app, "update_install");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(f.program_bytes(), program_of("1.23.0"));
    EXPECT_EQ(f.restarts, 1);

    // The version may sit anywhere among the fields.
    testing::UpdaterFixture g;
    // A second fixture is needed because the first one's program has already been replaced, and an
    // installation that did nothing would pass on it.
    announce(g, "1.23.0", program_of("1.23.0"), "version:1.23.0\ttimestamp:1763600000\tfile:korvelin");
    answer = testing::call_command(g.app, "update_install");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(g.program_bytes(), program_of("1.23.0"));
}

TEST(UpdaterReplay, SignedVersionIsReadFromTheTrustedComment) {
    EXPECT_EQ(*shell::signed_version(testing::release_comment("1.23.0")), "1.23.0");
    EXPECT_EQ(*shell::signed_version("version:2.0.1"), "2.0.1");
    // The name is matched exactly, so a capital letter or a leading space spoils it. The last
    // comment repeats one version twice and is still refused: two fields are not accepted even
    // when they agree.
    for (const char* comment : {"", "timestamp:1\tfile:korvelin", "Version:1.2.3", " version:1.2.3", "xversion:1.2.3",
                                "version:1.2.3\tversion:1.2.3"}) {
        Result<std::string> version = shell::signed_version(comment);
        ASSERT_FALSE(version) << comment;
        EXPECT_EQ(version.error(), "в подписи нет версии") << comment;
    }
}

}  // namespace
}  // namespace korvelin
