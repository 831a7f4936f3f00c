// `invest_token` against a real keyring, through the router and through the stand, and
// the token's secrecy: it reaches no answer, no output and no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_call.hpp"
#include "commands/broker.hpp"
#include "invest/token.hpp"
#include "keyring/files_holding.hpp"
#include "keyring/session_bus.hpp"
#include "keyring/test_keyring.hpp"
#include "state/app_state.hpp"
#include "support/run_program.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Distinctive, so that a find of it anywhere is no accident.
const std::string kSecret = "t.QZJX7wv-distinctive_SECRET.9k2p4";

class InvestTokenCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::require_test_keyring());
        ASSERT_TRUE(invest::token::clear(commands::system_keyring()));
    }

    Result<std::string> invest_token(const std::string& args) { return testing::call_command(app_, "invest_token", args); }

    std::string stored() {
        auto token = invest::token::get(commands::system_keyring());
        EXPECT_TRUE(token) << token.error();
        if (!token || !*token) return "";
        return std::string((*token)->view());
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(InvestTokenCommand, NullOrAbsentClearsATextStores) {
    for (const std::string args : {R"({"token":null})", "{}", "{}"}) {
        Result<std::string> answer = invest_token(args);
        ASSERT_TRUE(answer) << args << ": " << answer.error();
        EXPECT_EQ(*answer, "null");
    }
    const std::string token = "t.Abc_def-0123456789.XYZ";
    Result<std::string> set = invest_token(json{{"token", "  " + token + "\n"}}.dump());
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(*set, "null");
    EXPECT_EQ(stored(), token);

    Result<std::string> refused = invest_token(json{{"token", "abcdefghij012345678"}}.dump());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), invest::token::kNotAToken);
    EXPECT_EQ(stored(), token);
    ASSERT_TRUE(invest_token(json{{"token", "abcdefghij0123456789"}}.dump()));
    EXPECT_EQ(stored(), "abcdefghij0123456789");

    ASSERT_TRUE(invest_token("{}"));
    EXPECT_EQ(stored(), "");
}

using testing::files_holding;

// The token goes into the keyring and nowhere else: not into an answer, the stand's
// output or error, the data folder, or any file under HOME (the keyring's own file is
// encrypted with its password).
TEST_F(InvestTokenCommand, TheTokenReachesNoAnswerOutputOrFile) {
    const std::vector<json> calls = {
        {{"id", 1}, {"cmd", "invest_token"}, {"args", {{"token", " " + kSecret + "\n"}}}},
        {{"id", 2}, {"cmd", "invest_token"}, {"args", {{"token", kSecret + " с пробелом"}}}},
        {{"id", 3}, {"cmd", "invest_token"}, {"args", {{"token", json::array({kSecret})}}}},
        {{"id", 4}, {"cmd", "about"}, {"args", json::object()}},
    };
    std::string input;
    for (const json& call : calls) input += call.dump() + "\n";
    testing::TempDir stand_data;
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    const testing::Finished finished =
        testing::run_program(KORVELIN_STAND, environment, input, {"--data", stand_data.path().string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;

    std::istringstream out(finished.standard_output);
    std::vector<json> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 4u) << finished.standard_output;
    for (const json& answer : answers) {
        if (answer["id"] == 1) {
            EXPECT_EQ(answer["ok"], nullptr) << answer;
        } else if (answer["id"] == 2) {
            EXPECT_EQ(answer["err"], invest::token::kNotAToken) << answer;
        } else if (answer["id"] == 3) {
            EXPECT_TRUE(answer.contains("err")) << answer;
        }
    }
    EXPECT_EQ(stored(), kSecret);
    EXPECT_EQ(finished.standard_output.find("SECRET"), std::string::npos);
    EXPECT_EQ(finished.standard_error.find("SECRET"), std::string::npos);

    // The program's own process too: its answers of a refusal and a success.
    Result<std::string> refusal = invest_token(json{{"token", kSecret + "/"}}.dump());
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.error().find("SECRET"), std::string::npos);

    const fs::path home = std::getenv("HOME");
    ASSERT_TRUE(fs::exists(home / "data" / "keyrings")) << "the keyring keeps its file elsewhere";
    EXPECT_FALSE(files_holding(home / "data" / "keyrings", "").empty());
    for (const fs::path& root : {home, stand_data.path(), data_.path()})
        EXPECT_EQ(files_holding(root, kSecret), std::vector<fs::path>()) << root;
    EXPECT_EQ(files_holding(home, "distinctive_SECRET"), std::vector<fs::path>());
}

// Where the token cannot be stored, the answer says why in words: in a session with no
// Secret Service provider at all, and in one whose provider has no keyring to write into
// (gnome-keyring as a fresh session without a desktop starts it: no login keyring, and no
// prompt to make one), a failure we have no name for, told in the service's own words,
// never as a bare number. Each case runs in a fresh child of this test, which has not
// reached a bus before, with a HOME of its own.
TEST(InvestTokenWithoutStore, SaysWhyInWords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string prefix = "Хранилище секретов: запись не удалась (";
    const std::string suffix = ") — токен не сохранён";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> services;
        const char* reason;  // the whole reason, or how it begins
        bool whole;
    } cases[] = {
        {"сеанс без службы секретов", {}, "нет службы секретов", true},
        {"служба секретов без связки ключей",
         {{"org.freedesktop.secrets", "/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets"}},
         "служба секретов отказала: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything made here is gone before the child ends.
        auto attempt = [&]() -> int {
            testing::TempDir home;
            for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
                setenv(name, home.path().c_str(), 1);
            std::optional<testing::SessionBus> bus(std::in_place, c.services);
            setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
            testing::TempDir data;
            const context::Context ctx = testing::test_context(data.path());
            state::AppState state{ctx.data.database, ctx.opener};
            const commands::App app{.context = ctx, .state = state, .emit = {}};
            Result<std::string> answer = testing::call_command(app, "invest_token", json{{"token", kSecret}}.dump());
            bus.reset();
            if (answer) return 2;
            const std::string& said = answer.error();
            std::fprintf(stderr, "ответ: %s\n", said.c_str());
            const bool framed = said.starts_with(prefix) && said.ends_with(suffix);
            const std::string reason = framed ? said.substr(prefix.size(), said.size() - prefix.size() - suffix.size()) : "";
            const bool told = c.whole ? reason == c.reason
                                      : reason.starts_with(c.reason) && reason.size() > std::string(c.reason).size();
            const bool in_words = reason.find("ошибка") == std::string::npos && said.find(kSecret) == std::string::npos;
            return framed && told && in_words ? 0 : 1;
        };
        auto store_without_keyring = [&] { std::_Exit(attempt()); };
        EXPECT_EXIT(store_without_keyring(), ::testing::ExitedWithCode(0), "ответ: Хранилище секретов");
    }
}

}  // namespace
}  // namespace korvelin
