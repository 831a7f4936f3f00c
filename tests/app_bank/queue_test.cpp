// Bank runs wait in one queue, not on the command workers: while a page holds a run, any
// number of bank commands may wait and every other command still answers; the runs then
// end one after another in the order they arrived. Today is 2025-04-15.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <fmt/format.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_call.hpp"
#include "bank/run.hpp"
#include "bank/site.hpp"
#include "commands/app.hpp"
#include "shell/pools.hpp"
#include "state/app_state.hpp"
#include "support/days.hpp"
#include "support/tbank_fetch.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "fake_windows.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ymd;

// The bank window on the bank's own cabinet page. Each script injected to start a run is
// logged and held until the test opens the gate; then it answers that the script did
// not start, so each run ends at once.
struct HoldingPage {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<std::string> log;  // "start {script}" and "reply {n}", in order

    shell::Windows windows(const testing::FakeWindows& fake) {
        shell::Windows w = fake.windows();
        w.evaluate = [this](std::string_view, std::string script,
                            std::function<void(Result<std::string>)> done) -> Status {
            std::unique_lock lock(mutex);
            log.push_back("start " + script);
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            lock.unlock();
            done(std::string("false"));
            return {};
        };
        return w;
    }
    void note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
        changed.notify_all();
    }
    template <class Done>
    bool wait_for(Done done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return done(); });
    }
};

// Sends a command as the router does, onto a command worker, and waits until its wrapper
// has handed the run to the bank queue and let the worker go: a run that held the worker
// would never let it go.
bool send_to_queue(const commands::App& app, const std::string& name, std::string args, commands::Respond respond) {
    const commands::Command* command = commands::find_command(name);
    if (!command) return false;
    auto handed = std::make_shared<std::promise<void>>();
    std::future<void> worker_free = handed->get_future();
    shell::post_command([command, app, args = std::move(args), respond = std::move(respond), handed] {
        commands::run_wrapper(*command, app, args, respond);
        handed->set_value();
    });
    return worker_free.wait_for(testing::kHangGuard) == std::future_status::ready;
}

// Every run handed to the queue before has ended once a task handed after them runs.
bool drain_bank_queue() {
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> drained = ran->get_future();
    shell::post_bank_run([ran] { ran->set_value(); });
    return drained.wait_for(testing::kHangGuard) == std::future_status::ready;
}

// One waiting command: its name, its arguments and a text its run's injection holds.
struct Waiting {
    std::string name;
    json args;
    std::string marker;
};

Waiting waiting_command(int n) {
    const std::string account = fmt::format("7012345678{:02}", n);
    const std::string day = fmt::format("2025-04-{:02}", 3 + n / 4);
    switch (n % 4) {
        case 0:
            return {"bank_fetch", {{"id", "t-bank"}}, R"("id":"5012345678","from":"2025-03-31","to":"2025-04-15")"};
        case 1:
            return {"bank_fetch_gap",
                    {{"id", "t-bank"}, {"account", "t-bank/karta"}, {"from", day}, {"to", "2025-04-15"}},
                    R"("from":")" + day + R"(","to":"2025-04-15")"};
        case 2:
            return {"bank_accounts", {{"id", "t-bank"}}, std::string(bank::SITES[0].accounts_script)};
        default:
            return {"bank_fetch_account",
                    {{"id", "t-bank"},
                     {"account", {{"id", account}, {"name", "Новый"}, {"kind", "Saving"}, {"currency", "RUB"}}},
                     {"from", "2025-01-01"}},
                    R"("id":")" + account + R"(")"};
    }
}

TEST(BankQueue, ManyWaitingRunsHoldNoWorkerAndEndInArrivalOrder) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path(), ymd(2025, 4, 15));
    {
        testing::TestLedger ledger(data.path());
        ledger.account("t-bank/karta", "Карта", "40817810000000000001");
        testing::import_tbank(ledger, "40817810000000000001", ymd(2025, 2, 1), ymd(2025, 3, 31), "5012345678");
    }
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeWindows fake;
    fake.set_address("bank-t-bank", "https://www.tbank.ru/mybank/");
    HoldingPage page;
    const commands::App app{.context = ctx, .state = state, .emit = fake.emit(), .windows = page.windows(fake)};

    constexpr int kWaiting = 16;
    std::vector<Waiting> sent;
    for (int n = 0; n < kWaiting; ++n) {
        sent.push_back(waiting_command(n));
        // Each is in the queue before the next is sent, so that the order is known.
        ASSERT_TRUE(send_to_queue(app, sent.back().name, sent.back().args.dump(),
                                  [&page, n](Result<std::string>) { page.note(fmt::format("reply {}", n)); }))
            << sent.back().name;
    }
    ASSERT_TRUE(page.wait_for([&] { return !page.log.empty(); }));

    // The first run is held by the page and fifteen wait behind it.
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
             {"about", "{}"}, {"banks", "{}"}, {"overview", R"({"start":"2025-03-01","end":"2025-03-31"})"}}) {
        Result<std::string> answer = testing::call_command(app, name, args);
        EXPECT_TRUE(answer) << name << ": " << answer.error();
    }
    {
        std::lock_guard lock(page.mutex);
        EXPECT_EQ(page.log.size(), 1u);
        page.open = true;
        page.changed.notify_all();
    }

    ASSERT_TRUE(page.wait_for([&] { return page.log.size() == 2 * kWaiting; }));
    std::lock_guard lock(page.mutex);
    for (int n = 0; n < kWaiting; ++n) {
        const std::string& started = page.log[2 * n];
        EXPECT_TRUE(started.starts_with("start ")) << started;
        EXPECT_NE(started.find(sent[n].marker), std::string::npos) << n << " " << sent[n].name << ": " << started;
        EXPECT_EQ(page.log[2 * n + 1], fmt::format("reply {}", n));
    }
    EXPECT_TRUE(drain_bank_queue());
}

}  // namespace
}  // namespace korvelin
