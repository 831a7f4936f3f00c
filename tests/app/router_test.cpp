// The command router: exact names only, and every call answered from the command pool.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "shell/bridge.hpp"
#include "state/app_state.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

class Router : public ::testing::Test {
protected:
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(Router, EveryCommandRoutesAndIsAnswered) {
    ASSERT_FALSE(commands::command_table().empty());
    for (const commands::Command& command : commands::command_table()) {
        const std::string name(command.name);
        // Its name finds this row, not an earlier one of the same name.
        EXPECT_EQ(commands::find_command(name), &command) << name;
        testing::RoutedCall call = testing::route(app_, name);
        EXPECT_TRUE(call.handled) << name;
        // Whatever it says, it is an answer of that command, not a refusal of the name.
        if (!call.answer) {
            EXPECT_FALSE(call.answer.error().starts_with("нет такой команды")) << call.answer.error();
        }
    }
}

void answers_null(const commands::App&, std::string, const commands::Respond& respond) {
    respond(std::string("null"));
}

// No length is kept apart: a row of a name shorter or longer than any of today's is
// found all the same, and only by its exact name.
TEST(FindCommand, ARowOfAnyNameLengthIsFound) {
    const std::string long_name(64, 'x');
    const std::vector<commands::Command> table = {
        {"a", answers_null}, {"opc", answers_null}, {"list", answers_null},
        {"category_rule_preview_x", answers_null}, {long_name, answers_null},
    };
    for (const commands::Command& row : table) {
        EXPECT_EQ(commands::find_command(table, row.name), &row) << row.name;
    }
    for (const std::string& miss : {std::string("b"), std::string("op"), std::string("opcx"), std::string("OPC"),
                                    std::string(63, 'x'), std::string(65, 'x'), std::string()}) {
        EXPECT_EQ(commands::find_command(table, miss), nullptr) << miss;
    }
}

TEST_F(Router, OnlyTheExactNameRoutes) {
    const std::vector<std::string> near_misses = {
        "Overview", " overview", "overview ", "OVERVIEW", "overview\n", std::string("overview\0", 9),
        "overvie", "overviews", "", "abou", "bank_fetch_account_x",      // 4 and 20 bytes
        "category_rule_preview_",                                          // 22 bytes
        "untracked_previewxyz",                                            // 20 bytes
        "bank_fetch_accoun", "aboutx", "about_",
        "Command", "about\xff", "импорт", "import-pdf", "import pdf",
    };
    for (const std::string& name : near_misses) {
        bool replied = false;
        const bool handled = main::invoke_handler(app_, name, "{}", [&](Result<std::string>) { replied = true; });
        EXPECT_FALSE(handled) << "«" << name << "» routed";
        EXPECT_FALSE(replied) << "«" << name << "» answered";
        // The shell's refusal carries the name exactly as it was sent.
        EXPECT_EQ(shell::command_not_found(name), "нет такой команды: " + name);
    }
}

TEST_F(Router, CommandsRunOffTheCallersThread) {
    std::promise<std::thread::id> ran_on;
    std::future<std::thread::id> answered = ran_on.get_future();
    ASSERT_TRUE(main::invoke_handler(app_, "about", "{}", [&](Result<std::string>) {
        ran_on.set_value(std::this_thread::get_id());
    }));
    ASSERT_EQ(answered.wait_for(testing::kHangGuard), std::future_status::ready);
    EXPECT_NE(answered.get(), std::this_thread::get_id());
}

TEST_F(Router, AboutAnswersTheSameWhateverItIsSent) {
    Result<std::string> plain = testing::call_command(app_, "about");
    ASSERT_TRUE(plain) << plain.error();
    for (const std::string args : {R"({"x":1,"version":"0"})", "[]", "null", "", "not json", R"("text")"}) {
        Result<std::string> other = testing::call_command(app_, "about", args);
        ASSERT_TRUE(other) << args << ": " << other.error();
        EXPECT_EQ(*other, *plain) << args;
    }
}

}  // namespace
}  // namespace korvelin
