// The checks of the fetch and account commands, in their order, before any window is
// looked for: through the router with fake windows, and on the test stand, which has
// none. Today is 2025-04-15.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/command_call.hpp"
#include "commands/app.hpp"
#include "notation/day.hpp"
#include "state/app_state.hpp"
#include "support/days.hpp"
#include "support/run_program.hpp"
#include "support/tbank_fetch.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "fake_windows.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::ymd;

// Runs one table of refused bank calls twice and expects the same text both times: first through
// the router in process, then as JSON lines given to the stand program. Each row names a world,
// which picks one of two data folders filled before the table runs. Several rows carry more than
// one fault, so the expected text also fixes which check answers first.
enum class World { NoStatements, Planned };

// The expected text is the bare error. Both runs put "ok " before a successful answer, so a
// success cannot pass for a refusal.
struct Case {
    World world;
    std::string cmd;
    json args;
    std::string expected;
};

json account(const std::string& id, const std::string& kind) {
    return {{"id", id}, {"name", "Новый"}, {"kind", kind}, {"currency", "RUB"}};
}

// Dates stay plain strings so that a row can send an impossible or misplaced day. The bank id is
// fixed, and rows about another bank write their JSON by hand.
json gap(const std::string& account, const std::string& from, const std::string& to) {
    return {{"id", "t-bank"}, {"account", account}, {"from", from}, {"to", to}};
}

json one_account(const json& record, const std::string& from) {
    return {{"id", "t-bank"}, {"account", record}, {"from", from}};
}

TEST(BankFetchArgs, ChecksInOrderThenTheWindowInProcessAndOnTheStand) {
    const Day today = ymd(2025, 4, 15);
    testing::TempDir root;
    const std::map<World, std::filesystem::path> folders{{World::NoStatements, root.path() / "empty"},
                                                         {World::Planned, root.path() / "planned"}};
    {
        // The braces end the ledger's life before a command opens the same folder. This world has
        // an account but no statement, which is what separates "no accounts to fetch" from "log
        // in".
        testing::TestLedger ledger(folders.at(World::NoStatements));
        ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    }
    {
        testing::TestLedger ledger(folders.at(World::Planned));
        ledger.account("t-bank/karta", "Карта", "40817810000000000001");
        // With one statement up to 2025-03-31 that carries an agreement number, a plain fetch has
        // something to plan and gets as far as the window check.
        testing::import_tbank(ledger, "40817810000000000001", ymd(2025, 2, 1), ymd(2025, 3, 31), "5012345678");
    }
    // The message is taken from the parser itself, so the rows compare it whole while only its
    // beginning is spelled out here.
    const std::string not_a_day = notation::parse_day("2025-02-30").error();
    ASSERT_TRUE(not_a_day.starts_with("не дата 2025-02-30: ")) << not_a_day;
    const std::string valid_id = "50123456780";

    // Today is the edge of the periods. A gap of 2025-04-15 to 2025-04-15 passes the date check,
    // an end on 2025-04-16 is refused as later than today, and 2025-04-10 to 2025-04-09 is refused
    // as reversed.
    const std::vector<Case> cases{
        {World::Planned, "bank_fetch", {{"id", "T-Bank"}}, "банк T-Bank не поддерживается"},
        {World::Planned, "bank_fetch_gap", gap("t-bank/karta", "2025-04-15", "2025-04-15"), "войдите в банк"},
        {World::Planned, "bank_fetch_gap", gap("t-bank/karta", "2025-04-01", "2025-04-16"), "неверный период пропуска"},
        {World::Planned, "bank_fetch_gap", gap("t-bank/karta", "2025-04-10", "2025-04-09"), "неверный период пропуска"},
        {World::Planned, "bank_fetch_gap", gap("t-bank/karta", "2025-02-30", "2025-04-01"), not_a_day},
        // The dates come before the account.
        {World::Planned, "bank_fetch_gap", gap("t-bank/nope", "2025-02-30", "2025-04-01"), not_a_day},
        {World::Planned, "bank_fetch_gap", gap("t-bank/nope", "2025-04-01", "2025-04-15"),
         "для этого счёта банк выписки не выдаёт"},
        {World::Planned, "bank_fetch_gap", json{{"id", "alfa"}, {"account", "t-bank/karta"}, {"from", "x"}, {"to", "y"}},
         "банк alfa не поддерживается"},
        {World::NoStatements, "bank_fetch", {{"id", "t-bank"}}, "нет счетов для выписок"},
        {World::Planned, "bank_fetch", {{"id", "t-bank"}}, "войдите в банк"},
        {World::Planned, "bank_fetch_account", one_account(account(valid_id, "saving"), "2025-04-01"), "неверный счёт"},
        {World::Planned, "bank_fetch_account", one_account(account(std::string(21, '5'), "Saving"), "2025-04-01"),
         "неверный счёт"},
        // The account before the day.
        {World::Planned, "bank_fetch_account", one_account(account(valid_id, "Credit"), "2025-02-30"), "неверный счёт"},
        {World::Planned, "bank_fetch_account", one_account(account(valid_id, "Saving"), "2025-02-30"), not_a_day},
        {World::Planned, "bank_fetch_account", one_account(account(valid_id, "Current"), "2025-04-16"),
         "начало периода позже сегодня"},
        {World::Planned, "bank_fetch_account", one_account(account(valid_id, "Current"), "2025-04-15"), "войдите в банк"},
        {World::NoStatements, "bank_fetch_account", one_account(account(valid_id, "Saving"), "2025-01-01"),
         "войдите в банк"},
        {World::Planned, "bank_fetch_account", json{{"id", "T-Bank"}, {"account", account("1", "x")}, {"from", "x"}},
         "банк T-Bank не поддерживается"},
        {World::Planned, "bank_accounts", {{"id", "t-bank"}}, "войдите в банк"},
        {World::Planned, "bank_accounts", {{"id", "t-bank "}}, "банк t-bank  не поддерживается"},
    };

    // In process, with fake windows and none open.
    for (const Case& c : cases) {
        // Context, state and windows are made anew for each row, so nothing held in memory by one
        // call can change the answer of the next.
        const context::Context ctx = testing::test_context(folders.at(c.world), today);
        state::AppState state{ctx.data.database, ctx.opener};
        testing::FakeWindows fake;
        const commands::App app{.context = ctx, .state = state, .emit = fake.emit(), .windows = fake.windows()};
        Result<std::string> answer = testing::call_command(app, c.cmd, c.args.dump());
        EXPECT_EQ(answer ? "ok " + *answer : answer.error(), c.expected) << c.cmd << " " << c.args.dump();
        // Even the rows that get as far as the window check must leave the list of window
        // operations empty.
        EXPECT_TRUE(fake.ops().empty()) << c.cmd;
    }

    // On the stand: one run per data folder, every call of that folder in one session.
    for (const auto& [world, folder] : folders) {
        // Without this variable in the environment, the folder can only come from the --data
        // argument below.
        const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        std::string input;
        std::map<int, std::string> expected;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].world != world) continue;
            // The id is the row's index in the whole table, not within this world. The run without
            // statements therefore sends only ids 8 and 16, and an answer still leads back to its
            // row.
            input += json{{"id", i}, {"cmd", cases[i].cmd}, {"args", cases[i].args}}.dump() + "\n";
            expected[static_cast<int>(i)] = cases[i].expected;
        }
        const testing::Finished finished =
            testing::run_program(KORVELIN_STAND, environment, input, {"--data", folder.string(), "--today", "2025-04-15"});
        ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
        std::map<int, std::string> answered;
        std::istringstream out(finished.standard_output);
        for (std::string line; std::getline(out, line);) {
            const json answer = json::parse(line);
            // Output lines without an id answer no call and are passed over.
            if (!answer.contains("id")) continue;
            answered[answer["id"].get<int>()] = answer.contains("err") ? answer["err"].get<std::string>()
                                                                       : "ok " + answer["ok"].dump();
        }
        // Comparing whole maps catches a missing answer and an extra one as well as a wrong text.
        // The order in which the answers came does not matter.
        EXPECT_EQ(answered, expected);
    }
}

}  // namespace
}  // namespace korvelin
