// The budget commands' answers on the large seeded world made into budget worlds,
// recorded as digests: the distribution and the pay periods must keep every byte
// whatever changes in how the classified history is computed or shared.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/budget_world.hpp"
#include "support/seeded_world.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

struct Recorded {
    std::string cmd;
    std::size_t size;  // bytes of the answer
    std::string sha256;
};

struct BudgetWorld {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::size_t payouts;  // received in the 190 days the distribution looks back
    std::vector<Recorded> answers;
};

// Each world is the large world (2024-01-01 through 2028-12-31) seen on 2029-01-02.
const std::vector<BudgetWorld>& worlds() {
    static const std::vector<BudgetWorld> all = {
        {"source on the 5th and 20th with a budget",
         testing::add_source_and_budget,
         12,
         {{"distribution", 20149, "934a57715b5712a4860f1c3e4870bedbbfca3db2c61481edaabd0a3d9c26faf1"},
          {"pay_periods", 12121, "e75e0111a97f9fa32b969e71bd82f7add5af11d7a1a09ef3c5cdab08c70a4beb"}}},
        {"a payout on most days",
         testing::add_daily_payouts,
         131,
         {{"distribution", 154375, "49fbe465e1bf817dc0230cf8cb9aa2f709d711dab82181bfd494c464d2a0c097"},
          {"pay_periods", 115747, "4080c3f0fb41fe1cd6f479d5a6e92350babbdfb09d247c503ef688079841d9d7"}}},
    };
    return all;
}

TEST(BudgetAnswers, DistributionAndPayPeriodsAnswerByteForByteAsRecorded) {
    for (const BudgetWorld& world : worlds()) {
        SCOPED_TRACE(world.name);
        testing::TempDir data;
        testing::build_world(data.path(), testing::kLargeWorld);
        world.make(data.path() / "data" / "korvelin.db");
        const context::Context ctx = testing::test_context(data.path(), day::from_ymd(2029, 1, 2));
        state::AppState state{ctx.data.database, ctx.opener};
        const commands::App app{.context = ctx, .state = state, .emit = {}};
        for (const Recorded& r : world.answers) {
            SCOPED_TRACE(r.cmd);
            Result<std::string> answer = testing::call_command(app, r.cmd, "{}");
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(answer->size(), r.size);
            EXPECT_EQ(sha256::hex_of(*answer), r.sha256);
            if (r.cmd == "distribution") {
                EXPECT_EQ(nlohmann::json::parse(*answer)["payouts"].size(), world.payouts);
            }
        }
    }
}

}  // namespace
}  // namespace korvelin
