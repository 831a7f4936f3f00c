// `banks`, `bank_open` and `bank_close` through the router, with fake windows, and on
// the test stand, which has no windows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/query.hpp"
#include "support/must.hpp"
#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "fake_windows.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class BankCommands : public ::testing::Test {
protected:
    // Goes by command name and JSON text, so argument parsing and routing are tested together with
    // the command itself.
    Result<std::string> call(const std::string& name, const std::string& args = "{}") {
        return testing::call_command(app_, name, args);
    }

    // Declaration order matters: context_ needs the path of data_, state_ needs context_, and app_
    // takes both along with the callbacks of fake_.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    testing::FakeWindows fake_;
    commands::App app_{.context = context_, .state = state_,
                       .emit = fake_.emit(),
                       .windows = fake_.windows(),
                       .bank_timings = {.pause = 1ms, .ready_probes = 3}};
};

TEST_F(BankCommands, OnlyTheExactIdIsABank) {
    for (const std::string name : {"bank_open", "bank_close"}) {
        // Wrong case, a trailing space, another bank and an empty id are all refused, and the id
        // is echoed untouched: the empty one leaves two spaces in a row in the message.
        for (const std::string id : {"T-Bank", "t-bank ", "alfa", ""}) {
            Result<std::string> answer = call(name, json{{"id", id}}.dump());
            ASSERT_FALSE(answer) << name << " " << id;
            EXPECT_EQ(answer.error(), "банк " + id + " не поддерживается");
        }
    }
    // The fake logs every create, show, hide, focus and destroy, so an empty log means the id was
    // refused before a window was touched.
    EXPECT_TRUE(fake_.ops().empty());
}

TEST_F(BankCommands, OpeningTwiceMakesOneWindowWithOneWatcher) {
    // Counted before the first command, this covers the fixture's own handle and the copies inside
    // the callbacks of app_. A running watcher holds more, so falling back to this number means
    // that none is left.
    const long idle = fake_.state.use_count();
    Result<std::string> first = call("bank_open", R"({"id":"t-bank"})");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, "null");
    Result<std::string> second = call("bank_open", R"({"id":"t-bank"})");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, "null");

    std::vector<shell::WebWindowSpec> created;
    {
        // The watcher thread writes to the same state, so the list is copied under the lock. The
        // block ends the lock before fake_.ops() below, which takes the same non-recursive mutex.
        std::lock_guard lock(fake_.state->mutex);
        created = fake_.state->created;
    }
    ASSERT_EQ(created.size(), 1u);
    const shell::WebWindowSpec& spec = created[0];
    EXPECT_EQ(spec.label, "bank-t-bank");
    EXPECT_EQ(spec.url, "https://www.tbank.ru/mybank/");
    EXPECT_EQ(spec.title, "Т-Банк — Корвелин");
    EXPECT_EQ(spec.width, 1180);
    EXPECT_EQ(spec.height, 860);
    EXPECT_EQ(spec.data_dir, context_.data.root / "webview" / "t-bank");
    EXPECT_TRUE(spec.trusted_certificate.empty());
    EXPECT_TRUE(spec.trusted_host.empty());
    // The second call brought the same window to the front.
    std::vector<std::string> front;
    // The log ends each entry with the number of addresses read so far, which depends on how far
    // the watcher has got. Cutting at " @" turns "show bank-t-bank @2" into "show bank-t-bank",
    // which compares the same on every run.
    for (const std::string& op : fake_.ops())
        if (op.starts_with("show") || op.starts_with("unminimize") || op.starts_with("focus bank"))
            front.push_back(op.substr(0, op.find(" @")));
    // Also keeps begin() + 3 below within the list.
    ASSERT_GE(front.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(front.begin(), front.begin() + 3),
              (std::vector<std::string>{"show bank-t-bank", "unminimize bank-t-bank", "focus bank-t-bank"}));

    // One watcher probes: the cabinet page turns ready, and the close is told once.
    ASSERT_TRUE(fake_.wait_for([](const testing::FakeWindowsState& s) { return s.reads >= 6; }));
    ASSERT_TRUE(call("bank_close", R"({"id":"t-bank"})"));
    // The close is told through an event that may come after the command has answered, so the test
    // waits for it instead of reading the list at once.
    ASSERT_TRUE(fake_.wait_for([](const testing::FakeWindowsState& s) {
        return !s.events.empty() && s.events.back().find("closed") != std::string::npos;
    }));
    // Every watcher has ended: none can tell more.
    ASSERT_TRUE(fake_.wait_let_go(idle));
    // Compared only after the watchers have ended, so a second one could not add its own ready or
    // closed later unnoticed.
    EXPECT_EQ(fake_.events(), (std::vector<std::string>{R"({"id":"t-bank","state":"ready"})",
                                                        R"({"id":"t-bank","state":"closed"})"}));
    std::lock_guard lock(fake_.state->mutex);
    // The fake notes the id of each thread that reads an address, so a second watcher would show
    // up here as a second id.
    EXPECT_EQ(fake_.state->readers.size(), 1u);
}

TEST_F(BankCommands, AFailedFocusIsTheAnswerAndStartsNothing) {
    const long idle = fake_.state.use_count();
    // The address makes the window exist already, so bank_open has to bring it to the front rather
    // than create it, and that is where the focus error arises.
    fake_.set_address("bank-t-bank", "https://www.tbank.ru/auth/login");
    fake_.state->focus_answer = fail("окно не получило фокус");
    Result<std::string> answer = call("bank_open", R"({"id":"t-bank"})");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "окно не получило фокус");
    // A watcher started all the same would hold the windows until it ended.
    ASSERT_TRUE(fake_.wait_let_go(idle));
    std::lock_guard lock(fake_.state->mutex);
    EXPECT_TRUE(fake_.state->created.empty());
    EXPECT_EQ(fake_.state->reads, 0u);
}

TEST_F(BankCommands, ClosingWithoutAWindowAnswersNull) {
    Result<std::string> answer = call("bank_close", R"({"id":"t-bank"})");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "null");
    // Not even destroy is called when there is no window, and no closed event is sent.
    EXPECT_TRUE(fake_.ops().empty());
    EXPECT_TRUE(fake_.events().empty());
}

TEST_F(BankCommands, BanksNeedsTheDatabaseAndShowsTheWindowAsItIsNow) {
    Result<std::string> none = call("banks");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "база не создана: krv import statement/");

    // The ledger puts the database at the path state_ already points to, so the same app that has
    // just refused now finds it.
    testing::TestLedger ledger(data_.path());
    fake_.set_address("bank-t-bank", "https://www.tbank.ru/mybank/accounts");
    Result<std::string> listed = call("banks");
    ASSERT_TRUE(listed) << listed.error();
    // Compared as text, which also fixes the order of the fields.
    EXPECT_EQ(*listed, R"([{"id":"t-bank","title":"Т-Банк","state":"ready","jobs":[],"skipped":[]}])");
    fake_.set_address("bank-t-bank", "https://www.tbank.ru/auth/login");
    // Nothing was opened or closed in between. The new state comes from the address alone, so it
    // is read on each call and not remembered.
    EXPECT_EQ(json::parse(*call("banks"))[0]["state"], "login");
}

// The stand has no windows; `banks` still plans over the small world, whose statements
// keep no files.
TEST(BankCommandsStand, NoWindowsButARealPlan) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kSmallWorld);
    std::vector<std::string> expected_skipped;
    {
        store::Connection db = testing::open_plain(data.path() / "data" / "korvelin.db");
        // The expected names come from the world itself: unarchived t-bank accounts with at least
        // one stored statement, in folder order. The join gives one row per contract, so an
        // account with two such contracts would be listed twice.
        const auto names = testing::must(store::query_rows<std::string>(
            db,
            "SELECT a.name FROM contract c JOIN account a ON a.folder = c.account WHERE a.bank = 't-bank' "
            "AND a.archived = 0 AND EXISTS (SELECT 1 FROM statement s WHERE s.contract = c.number) "
            "ORDER BY a.folder"));
        for (const auto& [name] : names) expected_skipped.push_back(name + ": нет файла последней выписки");
    }
    // With no names, the comparison of skipped below would prove nothing.
    ASSERT_FALSE(expected_skipped.empty());

    // Without the variable, the --data argument alone says where the stand finds its data.
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    const testing::Finished finished = testing::run_program(
        KORVELIN_STAND, environment,
        R"({"id":1,"cmd":"banks","args":{}})"
        "\n"
        R"({"id":2,"cmd":"bank_open","args":{"id":"t-bank"}})"
        "\n"
        R"({"id":3,"cmd":"bank_close","args":{"id":"t-bank"}})"
        "\n",
        {"--data", data.path().string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    std::map<int, json> answers;
    std::istringstream out(finished.standard_output);
    for (std::string line; std::getline(out, line);) {
        const json answer = json::parse(line);
        // Every output line must be an answer to a request; an event line without an id would stop
        // the test here.
        ASSERT_TRUE(answer.contains("id")) << line;
        // Keyed by id, so the order of the answers does not matter. A repeated id would overwrite
        // its entry and leave fewer than three.
        answers[answer["id"].get<int>()] = answer;
    }
    ASSERT_EQ(answers.size(), 3u) << finished.standard_output;
    const json banks = answers[1]["ok"];
    ASSERT_EQ(banks.size(), 1u) << answers[1];
    EXPECT_EQ(banks[0]["id"], "t-bank");
    EXPECT_EQ(banks[0]["title"], "Т-Банк");
    EXPECT_EQ(banks[0]["state"], "closed");
    EXPECT_EQ(banks[0]["jobs"], json::array());
    EXPECT_EQ(banks[0]["skipped"], json(expected_skipped));
    // The whole object is compared, so an err next to an ok would fail too.
    EXPECT_EQ(answers[2], (json{{"id", 2}, {"err", "окно банка не открылось: на стенде окон нет"}}));
    EXPECT_EQ(answers[3], (json{{"id", 3}, {"ok", nullptr}}));
}

}  // namespace
}  // namespace korvelin
