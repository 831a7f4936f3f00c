// Fetch runs against scripted bank pages that hand over builder statements: every job
// ends as one reply, each statement goes through the inbox into the import, and nothing
// of the page's names reaches a file name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "bank/accounts.hpp"
#include "bank/fetch.hpp"
#include "bank/outcomes.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/query.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/tbank_fetch.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "scripted_page.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using records::FetchJob;
using records::ImportReply;
using testing::answer;
using testing::ymd;

// Drives fetch runs against a scripted page that gives out a fixed list of answers: the first to
// the start of the script, the later ones to the polls. The poll builders below make those
// answers, with generated PDF statements in base64 as the data. A run turns them into replies, and
// the tests compare the replies with the rows in the store and the files left in the inbox. Each
// test gets a new data folder, but several fetches within one test share it.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kDeposit = "40817810000000000002";
// The tests put this text into the page's own error and expect it back unchanged in the replies.
const std::string kNoLogin = "нет входа в Т-Банк — войдите в окне банка";

// The site's scripts are replaced by one-line functions, so a test can compare the whole text sent
// to the page.
const bank::BankSite kSite = [] {
    bank::BankSite site = testing::kLocalSite;
    site.statements_script = "function (jobs) { return true; }";
    site.accounts_script = "function () { return true; }";
    return site;
}();

// The default period equals that of the statements built below. The number also ends the account
// folder, so jobs with different numbers have different accounts.
FetchJob job(const std::string& name, const std::string& number, const std::string& from = "2025-01-01",
             const std::string& to = "2025-03-31") {
    return {.account = "t-bank/" + number, .name = name, .from = from, .to = to, .number = number};
}

// Only the contract varies. It decides which account the import finds, and two contracts give two
// statements of the same period.
std::string statement_of(const std::string& contract) {
    return testing::base64_of(testing::tbank_fetched_pdf(contract, ymd(2025, 1, 1), ymd(2025, 3, 31), "5012345678"));
}

// The key is the job's position in the list handed to the run. With done false, the run goes on
// polling after this result.
std::string result_poll(std::size_t key, const std::string& data) {
    return json{{"done", false}, {"result", {{"key", key}, {"ok", true}, {"data", data}}}, {"error", nullptr}}.dump();
}
// The error sits inside the result and the outer one stays null, so only this job fails and the
// run continues.
std::string failed_poll(std::size_t key, const std::string& error) {
    return json{{"done", false}, {"result", {{"key", key}, {"ok", false}, {"error", error}}}, {"error", nullptr}}.dump();
}
// An error here belongs to the whole run. Without one, the page claims to have finished normally,
// even if some jobs got no result.
std::string done_poll(const std::optional<std::string>& error = std::nullopt) {
    return json{{"done", true}, {"result", nullptr}, {"error", error ? json(*error) : json(nullptr)}}.dump();
}

// The whole failure reply, as the interface receives it.
json failure_json(const std::string& title, const std::string& message) {
    // Every field is listed because the tests compare whole objects, so a count or folder left
    // over in a failure reply is noticed too.
    return json{{"file", title},     {"ok", false},      {"message", message}, {"account", nullptr},
                {"added", 0},        {"replaced", 0},    {"level", nullptr},   {"skipped", 0},
                {"pending", 0},      {"folder", nullptr}, {"known", false},     {"snapshot", nullptr},
                {"inbox", nullptr},  {"unknown", nullptr}};
}

// Members are built in the order they are declared: the folder, the paths in it, the context, then
// the state. The ledger waits for SetUp, which runs before each test body.
class BankFetchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ledger_.emplace(data_);
        // Only these two contracts are known to the registry. A statement of another contract is
        // received but cannot be assigned to an account.
        ledger_->account("t-bank/karta", "Карта", kCard).account("t-bank/vklad", "Вклад", kDeposit);
    }

    // Pauses of 1 ms keep the polling loops quick, while the waits and budgets are seconds long.
    bank::Connector connector(const testing::ScriptedPage& page) {
        return {.context = context_,
                .windows = page.windows(),
                .state = state_,
                .timings = {.start_wait = 2s,
                            .jobs_poll_wait = 2s,
                            .query_poll_wait = 2s,
                            .budget_per_job = 30s,
                            .query_budget = 2s,
                            .jobs_pause = 1ms,
                            .query_pause = 1ms}};
    }

    // A run that fails as a whole is recorded as a test failure and gives an empty list, so
    // callers check the size before they index the replies.
    std::vector<ImportReply> fetch(std::deque<testing::PageAnswer> answers, const std::vector<FetchJob>& jobs) {
        testing::ScriptedPage page(std::move(answers));
        Result<std::vector<ImportReply>> replies = bank::fetch_jobs(connector(page), kSite, jobs);
        EXPECT_TRUE(replies) << replies.error();
        return replies ? *replies : std::vector<ImportReply>{};
    }

    std::set<std::string> inbox_files() const {
        std::set<std::string> names;
        // The inbox may not have been created yet. A missing folder counts as empty, since the
        // directory iterator would throw on it.
        if (!std::filesystem::exists(context_.data.inbox)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(context_.data.inbox))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::int64_t statements() {
        return std::get<0>(testing::must(store::query_rows<std::int64_t>(ledger_->db(), "SELECT count(*) FROM statement")).at(0));
    }

    testing::TempDir root_;
    // The data folder lies two levels below the temporary root, so a file name that climbed out of
    // it through "../.." would still land where the walk over the root finds it.
    std::filesystem::path data_ = root_.path() / "home" / "data";
    context::Context context_ = testing::test_context(data_);
    std::optional<testing::TestLedger> ledger_;
    state::AppState state_{context_.data.database, context_.opener};
};

TEST_F(BankFetchRun, ARunThatFailsAfterTwoStatementsAnswersEveryJobAndKeepsTheTwo) {
    const std::vector<FetchJob> jobs{job("Карта", "501"), job("Вклад", "502"), job("Третий", "503"),
                                     job("Четвёртый", "504"), job("Пятый", "505")};
    // Keys 0 and 1 get their statements, then the page ends the run with an error. Jobs 2, 3 and 4
    // have no result by then, so each takes the run's error as its own message.
    const std::vector<ImportReply> replies =
        fetch({answer("true"), answer(result_poll(0, statement_of(kCard))), answer(result_poll(1, statement_of(kDeposit))),
               answer(done_poll(kNoLogin))},
              jobs);
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_TRUE(replies[0].ok) << replies[0].message;
    EXPECT_EQ(replies[0].file, "Карта · 01.01.2025 — 31.03.2025");
    EXPECT_EQ(replies[0].account, "Карта");
    EXPECT_EQ(replies[0].added, 1u);
    EXPECT_TRUE(replies[1].ok) << replies[1].message;
    EXPECT_EQ(replies[1].account, "Вклад");
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(json::parse(records::to_json(replies[i])), failure_json(bank::job_title(jobs[i]), kNoLogin));
    EXPECT_EQ(statements(), 2);
    // An imported statement does not stay in the inbox.
    EXPECT_TRUE(inbox_files().empty());
}

TEST_F(BankFetchRun, ALaterResultReplacesTheReplyAndAJobNeverAnsweredIsNotReceived) {
    const std::vector<FetchJob> jobs{job("Карта", "501"), job("Вклад", "502")};
    // Key 0 is answered twice, first with an error and then with a statement, and the later answer
    // stands. Key 1 is never answered, yet it still has a reply in its place.
    const std::vector<ImportReply> replies =
        fetch({answer("true"), answer(failed_poll(0, "сбой банка")), answer(result_poll(0, statement_of(kCard)))}, jobs);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].ok) << replies[0].message;
    EXPECT_EQ(replies[0].account, "Карта");
    EXPECT_EQ(json::parse(records::to_json(replies[1])), failure_json("Вклад · 01.01.2025 — 31.03.2025", "не получена"));
    EXPECT_EQ(statements(), 1);
}

// A reading command after a fetch sees its statements: the cached book is emptied by
// the import, not kept from before the run.
TEST_F(BankFetchRun, AnImportedStatementEmptiesTheCachedBook) {
    // The book has to be cached before the run, otherwise the last check would hold without the
    // import doing anything.
    ASSERT_TRUE(state_.preload_book());
    ASSERT_TRUE(state_.cached());
    const std::vector<ImportReply> replies =
        fetch({answer("true"), answer(result_poll(0, statement_of(kCard)))}, {job("Карта", "501")});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].ok) << replies[0].message;
    EXPECT_FALSE(state_.cached());
}

TEST_F(BankFetchRun, AJobErrorWritesNothing) {
    // The three polls fail at different points: the page reports an error, the data decodes to
    // something that is no PDF, and the data is not base64 at all. In none of them may a file
    // reach the inbox.
    for (const std::string& poll : {failed_poll(0, "банк не вернул номер справки"),
                                    result_poll(0, testing::base64_of("not a pdf at all")),
                                    result_poll(0, "%%%")}) {
        const std::vector<ImportReply> replies = fetch({answer("true"), answer(poll)}, {job("Карта", "501")});
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].file, "Карта · 01.01.2025 — 31.03.2025");
        EXPECT_FALSE(replies[0].inbox);
        EXPECT_TRUE(inbox_files().empty()) << poll;
    }
    EXPECT_EQ(statements(), 0);
}

TEST_F(BankFetchRun, TwoStatementsOfOnePeriodWaitInTheInboxUnderNumberedNames) {
    const std::vector<FetchJob> jobs{job("Первый", "601"), job("Второй", "602")};
    // The inbox name is made from the bank and the period only. Both statements would get the same
    // name, so the second takes " (2)" and does not overwrite the first.
    const std::vector<ImportReply> replies =
        fetch({answer("true"), answer(result_poll(0, statement_of("40817810000000000601"))),
               answer(result_poll(1, statement_of("40817810000000000602")))},
              jobs);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].inbox, "t-bank-2025-01-01-2025-03-31.pdf");
    EXPECT_EQ(replies[1].inbox, "t-bank-2025-01-01-2025-03-31 (2).pdf");
    for (const ImportReply& reply : replies) {
        // An unknown contract is a failure that still keeps the file: the reply names it in the
        // inbox and says which contract was missing.
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.message, "договора нет в справочнике");
        ASSERT_TRUE(reply.unknown);
        EXPECT_EQ(reply.unknown->bank, "t-bank");
    }
    // The tail is the last four digits of the contract, here 0602 from 40817810000000000602.
    EXPECT_EQ(replies[1].unknown->tail, "0602");
    EXPECT_EQ(inbox_files(),
              (std::set<std::string>{"t-bank-2025-01-01-2025-03-31.pdf", "t-bank-2025-01-01-2025-03-31 (2).pdf"}));
}

TEST_F(BankFetchRun, OneAccountRunsOneJobUpToTodayUnderItsOwnTitle) {
    struct Case {
        std::deque<testing::PageAnswer> page;
        bool ok;
        std::string message;
    };
    // The title shows only the start day, since such a fetch runs up to today. Title and inbox
    // name follow the requested days, not the period of 2025 printed in the statement.
    const std::string title = "Имя · с 15.03.2026";
    // The rows are an unknown contract, an error of the whole run, a run that ends without the
    // result, and a script that answers false at its start.
    const std::vector<Case> cases{
        {{answer("true"), answer(result_poll(0, statement_of("40817810000000000777")))}, false, "договора нет в справочнике"},
        {{answer("true"), answer(done_poll(kNoLogin))}, false, kNoLogin},
        {{answer("true"), answer(done_poll())}, false, "скрипт завершился, не вернув всех справок"},
        {{answer("false")}, false, "скрипт банка не запустился"},
    };
    for (const Case& c : cases) {
        testing::ScriptedPage page(c.page);
        Result<ImportReply> reply = bank::accounts::fetch_account_task(connector(page), kSite, "5012345680", "Имя",
                                                                       ymd(2026, 3, 15), ymd(2026, 3, 20));
        // All four outcomes are replies carrying a message. The command itself fails only when no
        // window is open, as checked after the loop.
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(reply->file, title);
        EXPECT_EQ(reply->ok, c.ok);
        EXPECT_EQ(reply->message, c.message);
        ASSERT_FALSE(page.scripts().empty());
        // The script is called with a list of one job, key 0, whose days keep the ISO form and end
        // at the day passed as today.
        EXPECT_EQ(page.scripts()[0],
                  R"((function (jobs) { return true; })([{"key":0,"id":"5012345680","from":"2026-03-15","to":"2026-03-20"}]))");
    }
    // Only the first row delivers a statement, so one file without a number in its name shows that
    // the other rows left nothing.
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"t-bank-2026-03-15-2026-03-20.pdf"}));

    testing::ScriptedPage closed;
    // With no window open, the call returns an error in place of a reply, and no script is sent.
    closed.fake.state->open.clear();
    Result<ImportReply> none =
        bank::accounts::fetch_account_task(connector(closed), kSite, "5012345680", "Имя", ymd(2026, 3, 15), ymd(2026, 3, 20));
    EXPECT_EQ(none ? "reply" : none.error(), "войдите в банк");
    EXPECT_TRUE(closed.scripts().empty());
    Result<std::vector<ImportReply>> no_jobs = bank::fetch_jobs(connector(closed), kSite, {job("Карта", "501")});
    EXPECT_EQ(no_jobs ? "replies" : no_jobs.error(), "войдите в банк");
}

TEST_F(BankFetchRun, PageNamesShowOnlyInTheTitle) {
    const std::vector<ImportReply> replies =
        fetch({answer("true"), answer(result_poll(0, statement_of("40817810000000000601")))}, {job("a/b.pdf", "601")});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].file, "a/b.pdf · 01.01.2025 — 31.03.2025");
    EXPECT_EQ(replies[0].inbox, "t-bank-2025-01-01-2025-03-31.pdf");

    // This contract is known, so the statement is filed with its account. The hostile name is thus
    // tried on the way to the filed statements as well as on the way to the inbox.
    testing::ScriptedPage page({answer("true"), answer(result_poll(0, statement_of(kCard)))});
    Result<ImportReply> filed =
        bank::accounts::fetch_account_task(connector(page), kSite, "5012345680", "../../x", ymd(2025, 1, 1), ymd(2025, 3, 31));
    ASSERT_TRUE(filed) << filed.error();
    EXPECT_TRUE(filed->ok) << filed->message;
    EXPECT_EQ(filed->file, "../../x · с 01.01.2025");

    // Every file under the test's folder is the database's, the inbox's or a filed statement's.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("korvelin.db") || name.starts_with("t-bank-") || name.ends_with(".pdf"))
            << entry.path();
        EXPECT_NE(name, "x");
        // This name would satisfy the pattern above because it ends in .pdf, so it needs a check
        // of its own.
        EXPECT_NE(name, "b.pdf");
        EXPECT_TRUE(entry.path().string().starts_with(data_.string())) << entry.path();
    }
}

TEST(BankFetchRunText, RuDateRewritesOnlyDays) {
    // Text that is not a real day in ISO form comes back unchanged: an impossible date, an empty
    // string, a day already dotted, or one with a trailing space.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"2025-03-31", "31.03.2025"}, {"2026-03-15", "15.03.2026"}, {"x", "x"}, {"2025-02-30", "2025-02-30"},
             {"", ""}, {"31.03.2025", "31.03.2025"}, {"2025-03-31 ", "2025-03-31 "}})
        EXPECT_EQ(bank::run::ru_date(text), expected) << text;
    // Each end of the period is rewritten on its own, so a bad end does not keep the start from
    // being shown as a dotted day.
    EXPECT_EQ(bank::job_title(job("Имя", "1", "2025-01-01", "x")), "Имя · 01.01.2025 — x");
}

}  // namespace
}  // namespace korvelin
