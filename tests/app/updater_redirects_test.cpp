// A release host that redirects: up to five redirects to https are followed; a redirect
// elsewhere, or one too many, is refused with its address and no redirect's body is
// read as a manifest or a package.
#include <gtest/gtest.h>

#include <string>

#include "command_call.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

// Each test lays redirects on a fake feed, runs the update_install command against it and then
// looks at the answer, the program's bytes, the restarts and the paths the feed was asked for. The
// package is properly signed in the refused cases too, so the redirect is what the refusal rests
// on. The two prefixes tell which step failed: the fetch of the manifest or that of the package.
const std::string kNotChecked = "обновления не проверены: ";
const std::string kNotInstalled = "обновление не установлено: ";
// These bytes are signed, served and, after a successful installation, compared with the program
// file, so the three uses must stay the same string.
const std::string kPackage = "#!/bin/sh\necho new\n" + std::string(100'000, 'n');

// /hop/1 → /hop/2 → … → /hop/count → `end`.
void chain(testing::FakeUpdateFeed& feed, int count, const std::string& end) {
    // With a count of 5 the hops answer 302, 301, 302, 301, 302, so both statuses are tried; the
    // last hop names `end` in place of a further hop.
    for (int hop = 1; hop <= count; ++hop)
        feed.redirect("/hop/" + std::to_string(hop),
                      hop == count ? end : feed.url_of("/hop/" + std::to_string(hop + 1)), hop % 2 ? 302 : 301);
}

// Offers kPackage with its address in the manifest at `package_url`.
void offer_at(testing::UpdaterFixture& f, const std::string& package_url) {
    f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
    // The signature covers the package's bytes and the trusted comment, not the address, so it
    // still verifies when the manifest names another place.
    const std::string signature = testing::signature_base64(
        testing::sign_package(f.feed.key(), kPackage, testing::release_comment("1.23.0")));
    // This comes after offer, which puts up a manifest of its own: set earlier, the redirected
    // address would be lost.
    f.feed.set_manifest(testing::release_manifest("1.23.0", std::nullopt, package_url, signature));
}

TEST(UpdaterRedirects, HttpsRedirectsAreFollowedUpToFive) {
    testing::UpdaterFixture f;
    // The manifest moved once (relative Location), the package five times.
    f.feed.redirect("/old/latest.json", "/korvelin/latest.json", 308);
    f.updater->settings.feed_url = f.feed.url_of("/old/latest.json");
    chain(f.feed, 5, f.feed.package_url());
    offer_at(f, f.feed.url_of("/hop/1"));

    Result<std::string> answer = testing::call_command(f.app, "update_install");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(f.program_bytes(), kPackage);
    EXPECT_EQ(f.restarts, 1);
    // Eight requests in order: two for the manifest, five hops and the package. The redirects add
    // up to six, one for the manifest and five for the package, so the limit holds for each
    // download and not for the installation as a whole.
    EXPECT_EQ(f.feed.targets(),
              (std::vector<std::string>{"/old/latest.json", "/korvelin/latest.json", "/hop/1", "/hop/2", "/hop/3",
                                        "/hop/4", "/hop/5", "/korvelin/korvelin-linux-x86_64"}));
}

TEST(UpdaterRedirects, RedirectElsewhereOrOneTooManyIsRefusedWithItsAddress) {
    struct Case {
        const char* what;
        // The expected text is built at run time because the refused address may hold the port of
        // this case's own feed.
        std::function<std::string(testing::UpdaterFixture&)> arrange;  // gives the expected error
    };
    const Case cases[] = {
        {"the package to http",
         [](testing::UpdaterFixture& f) {
             // Host and port are the feed's own and the scheme alone differs, so a rule that
             // looked only at the host would let this one through.
             const std::string plain = "http://127.0.0.1:" + std::to_string(f.feed.port()) + "/pkg";
             f.feed.redirect("/moved", plain);
             offer_at(f, f.feed.url_of("/moved"));
             return kNotInstalled + "адрес перенаправлен на " + plain;
         }},
        {"six redirects",
         [](testing::UpdaterFixture& f) {
             // Hops 1 to 5 use up the allowance; hop 6 answers 301 with the package's https
             // address, which is refused for the count and not for the scheme.
             chain(f.feed, 6, f.feed.package_url());
             offer_at(f, f.feed.url_of("/hop/1"));
             // The sixth is refused: the address it named is not asked.
             return kNotInstalled + "адрес перенаправлен на " + f.feed.package_url();
         }},
        {"a redirect to another scheme",
         [](testing::UpdaterFixture& f) {
             f.feed.redirect("/moved", "ftp://127.0.0.1/korvelin");
             offer_at(f, f.feed.url_of("/moved"));
             return kNotInstalled + "адрес перенаправлен на ftp://127.0.0.1/korvelin";
         }},
        {"a 3xx without an address",
         [](testing::UpdaterFixture& f) {
             // With no address to follow or to tell, the refusal gives the status instead.
             f.feed.redirect("/moved", "", 302);
             offer_at(f, f.feed.url_of("/moved"));
             return kNotInstalled + "сервер ответил 302";
         }},
        {"the manifest to http",
         [](testing::UpdaterFixture& f) {
             // The failure falls in the manifest's fetch, so the text begins with kNotChecked
             // although the command is the installing one.
             const std::string plain = "http://127.0.0.1:" + std::to_string(f.feed.port()) + "/korvelin/latest.json";
             f.feed.redirect("/old/latest.json", plain, 301);
             f.updater->settings.feed_url = f.feed.url_of("/old/latest.json");
             f.feed.offer("1.23.0", std::nullopt, {.bytes = kPackage});
             return kNotChecked + "адрес перенаправлен на " + plain;
         }},
    };
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        // This must run before the command, which reads the feed and the feed_url set here.
        const std::string expected = c.arrange(f);
        Result<std::string> answer = testing::call_command(f.app, "update_install");
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error(), expected) << c.what;
        EXPECT_EQ(f.program_bytes(), f.old_program) << c.what;
        EXPECT_TRUE(f.leftovers().empty()) << c.what;
        EXPECT_EQ(f.restarts, 0) << c.what;
        for (const std::string& target : f.feed.targets())
            EXPECT_NE(target, "/korvelin/korvelin-linux-x86_64") << c.what << ": a refused redirect was followed";
    }
}

}  // namespace
}  // namespace korvelin
