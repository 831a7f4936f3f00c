// The command router: exact names only, and every call answered from the command pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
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

// The commands the interface calls, as it spells them.
const std::vector<std::string> kAllCommands = {
    "about", "update_check", "update_install", "overview", "analytics", "completeness",
    "history", "operations", "directory", "registry_edit", "mark_suggest", "mark_preview",
    "untracked_suggest", "untracked_preview", "category_rule_preview", "import_pdf", "adopt_pdf",
    "banks", "bank_open", "bank_close", "bank_fetch", "bank_fetch_gap", "bank_accounts",
    "bank_fetch_account", "snapshots", "set_snapshot", "delete_snapshot", "invest", "invest_token",
    "invest_sync", "invest_bond", "tax_year", "open_link", "distribution", "pay_periods", "budget_edit",
};

class Router : public ::testing::Test {
protected:
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database};
    commands::App app_{.context = context_, .state = &state_, .emit = {}};
};

TEST_F(Router, EveryCommandRoutesAndIsAnswered) {
    ASSERT_EQ(kAllCommands.size(), 36u);
    std::set<std::string> in_table;
    for (const commands::Command& command : commands::command_table()) in_table.insert(std::string(command.name));
    EXPECT_EQ(in_table, std::set<std::string>(kAllCommands.begin(), kAllCommands.end()));

    for (const std::string& name : kAllCommands) {
        testing::RoutedCall call = testing::route(app_, name);
        EXPECT_TRUE(call.handled) << name;
        // Whatever it says, it is an answer of that command, not a refusal of the name.
        if (!call.answer) {
            EXPECT_EQ(call.answer.error().find("not found"), std::string::npos) << call.answer.error();
        }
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
        EXPECT_EQ(shell::command_not_found(name), "Command " + name + " not found");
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
