// What the user reads when a bank run goes wrong outside the bank's own answers: the
// window closed mid-run, a statement the import refused, an inbox that cannot take the
// file. Russian words, no internal window label, no path of the data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/days.hpp"
#include "support/tbank_fetch.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "scripted_page.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::answer;
using testing::kGone;
using testing::PageAnswer;
using testing::ScriptedPage;

constexpr std::string_view kLabel = "bank-t-bank";
const std::string kClosed = "окно банка закрыто — откройте банк снова";

std::string result_poll(const std::string& data) {
    return json{{"done", false}, {"result", {{"key", 0}, {"ok", true}, {"data", data}}}, {"error", nullptr}}.dump();
}

// When the page closes its window: never, at the injection, or at the first poll.
enum class CloseAt { Never, Injection, Poll };

// A file-size limit in force for one call, restored after it.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
    rlimit old{};
};

struct Case {
    std::string name;
    std::string command;
    std::deque<PageAnswer> answers;
    CloseAt close = CloseAt::Never;
    rlim_t file_size_limit = 0;  // none
    // The reply's message, or the command's refusal, from its start.
    std::string expected;
};

TEST(BankMessages, SaidInRussianWithoutLabelsOrPaths) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path(), testing::ymd(2025, 4, 15));
    // A PDF header over bytes no reader takes; and the same, larger than the limit.
    const std::string broken = "%PDF-1.4\n%%EOF";
    const std::string large = "%PDF-1.4\n" + std::string(256 * 1024, 'x');
    const json account{{"id", "t-bank"},
                       {"account", {{"id", "50123456789"}, {"name", "Новый"}, {"kind", "Saving"}, {"currency", "RUB"}}},
                       {"from", "2025-01-01"}};
    const std::string inbox_file = "t-bank-2025-01-01-2025-04-15.pdf";

    const std::vector<Case> cases{
        {"fetch, closed while injecting", "bank_fetch_account", {kGone}, CloseAt::Injection, 0, kClosed},
        {"fetch, closed after the injection", "bank_fetch_account", {answer("true")}, CloseAt::Injection, 0,
         kClosed},
        {"fetch, closed while polling", "bank_fetch_account", {answer("true"), kGone}, CloseAt::Poll, 0, kClosed},
        {"accounts, closed while injecting", "bank_accounts", {kGone}, CloseAt::Injection, 0, "! " + kClosed},
        {"accounts, closed while polling", "bank_accounts", {answer("true"), kGone}, CloseAt::Poll, 0,
         "! " + kClosed},
        {"import refused", "bank_fetch_account", {answer("true"), answer(result_poll(testing::base64_of(broken)))},
         CloseAt::Never, 0, "оставлен во входящих: не разобран (PDF не открывается: " + inbox_file + ": "},
        {"inbox past the file-size limit", "bank_fetch_account",
         {answer("true"), answer(result_poll(testing::base64_of(large)))}, CloseAt::Never, 64 * 1024,
         "не записан во входящие: нет места на диске"},
    };
    for (const Case& c : cases) {
        ScriptedPage page(c.answers);
        page.fake.set_address(std::string(kLabel), "https://www.tbank.ru/mybank/");
        const shell::Windows windows = page.windows();
        page.state->on_evaluate = [&, close = c.close](const std::string& script) {
            const bool poll = script.starts_with("(() => { const");
            if ((close == CloseAt::Injection && !poll) || (close == CloseAt::Poll && poll)) windows.destroy(kLabel);
        };
        state::AppState state{ctx.data.database, ctx.opener};
        const commands::App app{.context = ctx, .state = state, .emit = page.fake.emit(), .windows = windows};
        const std::string args = c.command == "bank_accounts" ? json{{"id", "t-bank"}}.dump() : account.dump();

        Result<std::string> answered = fail("");
        {
            std::optional<FileSizeLimit> limit;
            if (c.file_size_limit) limit.emplace(c.file_size_limit);
            answered = testing::call_command(app, c.command, args);
        }
        std::string said;
        if (!answered) said = "! " + answered.error();
        else said = json::parse(*answered).value("message", std::string());
        EXPECT_TRUE(said.starts_with(c.expected)) << c.name << ": " << said;
        EXPECT_EQ(said.find("bank-t-bank"), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find("ойдите"), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find(data.path().string()), std::string::npos) << c.name << ": " << said;
    }
}

}  // namespace
}  // namespace korvelin
