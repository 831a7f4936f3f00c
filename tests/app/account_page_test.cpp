// An account's page asks three things at once: the account's balance history and its
// feed from the account's first day, and its hand-entered balances. Answered together
// they are what each gives alone, and what a program started afresh gives, after each
// kind of write: this program's own and another program's on the same folder. The feed
// from the account's first day is its feed over all dates.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "router.hpp"
#include "state/app_state.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kSave = "40817810000000022222";
constexpr const char* kCardFolder = "t-bank/karta";
constexpr const char* kSaveFolder = "sber/vklad";
const Day kToday = day::from_ymd(2024, 4, 2);

using Calls = std::vector<std::pair<std::string, json>>;

// The page's calls for an account whose data starts on `first`, as the window sends them.
Calls page(const std::string& account, const std::string& first) {
    return {
        {"history", {{"account", account}, {"from", first}, {"to", "2024-04-02"}}},
        {"operations", {{"query", {{"start", first}, {"end", "2024-04-02"}, {"account", account}, {"limit", 50}}}}},
        {"snapshots", {{"account", account}}},
    };
}

// All sent before any answer is awaited, as the window sends a page's calls.
std::vector<std::string> together(const commands::App& app, const Calls& calls) {
    std::vector<std::future<Result<std::string>>> answers;
    for (const auto& [name, args] : calls) {
        auto promise = std::make_shared<std::promise<Result<std::string>>>();
        answers.push_back(promise->get_future());
        EXPECT_TRUE(main::invoke_handler(app, name, args.dump(),
                                         [promise](Result<std::string> r) { promise->set_value(std::move(r)); }))
            << name;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].wait_for(testing::kHangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "no answer to " << calls[i].first;
            out.emplace_back();
            continue;
        }
        Result<std::string> answer = answers[i].get();
        EXPECT_TRUE(answer) << calls[i].first << ": " << answer.error();
        out.push_back(answer ? *answer : std::string());
    }
    return out;
}

std::vector<std::string> one_by_one(const commands::App& app, const Calls& calls) {
    std::vector<std::string> out;
    for (const auto& [name, args] : calls) {
        Result<std::string> answer = testing::call_command(app, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        out.push_back(answer ? *answer : std::string());
    }
    return out;
}

class AccountPage : public ::testing::Test {
protected:
    AccountPage() {
        ledger_.account(kCardFolder, "Карта", kCard).account(kSaveFolder, "Вклад", kSave);
        ledger_.op(kCard, day::from_ymd(2024, 2, 20), -50000, "Кофейня Ромашка");
        ledger_.op(kCard, day::from_ymd(2024, 2, 22), 7000000, "Зарплата");
        // The savings account's data starts with a transfer whose other leg is days before.
        ledger_.op(kCard, day::from_ymd(2024, 3, 1), -100000, "Перевод себе на вклад");
        ledger_.op(kSave, day::from_ymd(2024, 3, 2), 100000, "Перевод себе на вклад зачисление");
        ledger_.op(kSave, day::from_ymd(2024, 3, 20), 1500, "Проценты по вкладу");
        ledger_.snapshot(kCardFolder, day::from_ymd(2024, 2, 1), 100000, "первый");
        ledger_.snapshot(kSaveFolder, day::from_ymd(2024, 3, 25), 101500, "по договору");
        ledger_.flush();
    }

    // Each account's page: from its first day as the overview gives it.
    std::vector<Calls> pages(const commands::App& app) {
        const json overview = json::parse(testing::must(testing::call_command(
            app, "overview", json({{"start", "2024-04-01"}, {"end", "2024-04-02"}}).dump())));
        std::vector<Calls> out;
        for (const json& a : overview.at("accounts"))
            if (a["data_from"].is_string()) out.push_back(page(a["id"], a["data_from"]));
        EXPECT_EQ(out.size(), 2U) << overview.at("accounts");
        return out;
    }

    // Every page of `app` answered together, alone and by a program started afresh.
    void check_pages(const std::string& after) {
        for (const Calls& calls : pages(app_)) {
            const std::string account = calls[0].second["account"];
            const std::vector<std::string> both = together(app_, calls);
            EXPECT_EQ(both, one_by_one(app_, calls)) << after << ": " << account;
            state::AppState fresh_state{context_.data.database, context_.opener};
            const commands::App fresh{.context = context_, .state = fresh_state, .emit = {}};
            EXPECT_EQ(both, one_by_one(fresh, calls)) << after << ": " << account;
            // The feed from the account's first day is its feed over all dates.
            json all_dates = calls[1].second;
            all_dates["query"]["start"] = "2000-01-01";
            EXPECT_EQ(both[1], testing::must(testing::call_command(app_, "operations", all_dates.dump())))
                << after << ": " << account;
            // Asked together again of the same book: what it kept answers the same.
            EXPECT_EQ(together(app_, calls), both) << after << ": " << account;
        }
    }

    json call(const commands::App& app, std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer && !answer->empty() ? json::parse(*answer) : json();
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), kToday);
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    // Another program on the same folder: its writes are another connection's to app_.
    state::AppState other_state_{context_.data.database, context_.opener};
    commands::App other_{.context = context_, .state = other_state_, .emit = {}};
};

TEST_F(AccountPage, ThreeCallsTogetherAnswerAsEachAloneAfterEveryWrite) {
    check_pages("at the start");
    struct Write {
        std::string what;
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"own: a hand-entered balance",
         [&] {
             call(app_, "set_snapshot",
                  {{"account", kCardFolder}, {"dayIso", "2024-03-10"}, {"amount", "70000,00"}, {"note", "второй"}});
         }},
        {"own: a counterparty named",
         [&] {
             call(app_, "registry_edit",
                  {{"edit", {{"op", "mark"}, {"label", "Любимое кафе"}, {"pattern", "Кофейня"}}}});
         }},
        {"own: an account renamed",
         [&] { call(app_, "registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", kSaveFolder}, {"name", "Копилка"}}}}); }},
        {"another's: a hand-entered balance",
         [&] {
             call(other_, "set_snapshot",
                  {{"account", kSaveFolder}, {"dayIso", "2024-03-30"}, {"amount", "2000,00"}, {"note", "чужой"}});
         }},
        {"another's: a balance removed",
         [&] { call(other_, "delete_snapshot", {{"account", kCardFolder}, {"dayIso", "2024-03-10"}}); }},
        {"another's: an account renamed",
         [&] { call(other_, "registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", kCardFolder}, {"name", "Основная"}}}}); }},
    };
    for (const Write& w : writes) {
        w.write();
        if (HasFatalFailure()) return;
        check_pages(w.what);
    }
}

}  // namespace
}  // namespace korvelin
