// `open_link`: only allow-listed keys, only https, handed to xdg-open as one argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/links.hpp"
#include "state/app_state.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

// A stand-in xdg-open first on PATH: it writes its arguments, one a line after their
// count, stays FAKE_XDG_STAY seconds (as xdg-open does when it runs the browser itself)
// and ends with FAKE_XDG_EXIT.
class OpenLink : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path fake = bin_.path() / "xdg-open";
        std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$FAKE_XDG_LOG\"\nsleep ${FAKE_XDG_STAY:-0}\n"
                               "exit ${FAKE_XDG_EXIT:-0}\n";
        fs::permissions(fake, fs::perms::owner_all);
    }

    Result<std::string> open(const std::string& key) {
        return testing::call_command(app_, "open_link", key_args(key));
    }

    static std::string key_args(const std::string& key) {
        std::string quoted = "\"";
        for (char c : key) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return R"({"key":)" + quoted + "\"}";
    }

    std::vector<std::string> received() {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing::TempDir bin_;
    testing::TempDir data_;
    fs::path log_ = data_.path() / "xdg-open.log";
    testing::ScopedEnv path_{"PATH", (bin_.path().string() + ":" + std::getenv("PATH")).c_str()};
    testing::ScopedEnv log_env_{"FAKE_XDG_LOG", log_.c_str()};
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(OpenLink, OpensTheTokenPageWithOneHttpsArgument) {
    Result<std::string> answer = open("tinvest_tokens");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "null");
    const std::vector<std::string> args = received();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");
    EXPECT_TRUE(args[1].starts_with("https://")) << args[1];
    EXPECT_TRUE(args[1].ends_with("/invest/settings/api/")) << args[1];
}

TEST_F(OpenLink, UnknownKeysStartNothing) {
    const std::string address(*commands::link_address("tinvest_tokens"));
    for (const std::string key : {"Tinvest_Tokens", "", " tinvest_tokens", "tinvest_tokens ", address.c_str(),
                                  "tinvest_tokens; rm -rf ~"}) {
        Result<std::string> answer = open(key);
        ASSERT_FALSE(answer) << "«" << key << "»";
        EXPECT_EQ(answer.error(), "неизвестная ссылка: " + key);
    }
    EXPECT_FALSE(fs::exists(log_)) << "a process was started";
}

TEST_F(OpenLink, AFailingOpenerNamesTheAddress) {
    testing::ScopedEnv exit_code("FAKE_XDG_EXIT", "3");
    Result<std::string> answer = open("tinvest_tokens");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "браузер не открылся: " + std::string(*commands::link_address("tinvest_tokens")));
    EXPECT_TRUE(answer.error().starts_with("браузер не открылся: https://"));
}

// The browser itself is not waited for: a launcher still running after two seconds
// counts as opened, whatever it ends with later.
TEST_F(OpenLink, ALauncherThatStaysCountsAsOpened) {
    testing::ScopedEnv stay("FAKE_XDG_STAY", "30");
    testing::ScopedEnv exit_code("FAKE_XDG_EXIT", "3");
    const auto started = std::chrono::steady_clock::now();
    Result<std::string> answer = open("tinvest_tokens");
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "null");
    // Well short of the launcher's stay, with room for a loaded machine.
    EXPECT_LT(waited, std::chrono::seconds(15));
}

// xdg-open is a dependency of the package; where it is missing all the same, the answer
// names the package that brings it.
TEST_F(OpenLink, AMissingOpenerNamesItsPackage) {
    testing::TempDir empty;
    testing::ScopedEnv path("PATH", empty.path().c_str());
    Result<std::string> answer = open("tinvest_tokens");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "браузер не открылся: нет программы xdg-open: установите пакет xdg-utils");
}

}  // namespace
}  // namespace korvelin
