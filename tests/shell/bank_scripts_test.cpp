// The page scripts for real: the runner drives a logged-in WebKit window on the fake
// bank at https://localhost.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "logged_in_bank.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

const std::string kNumber = "5012345678";
// Put into a script unescaped, this text would close the string and the call around it and run
// alert(1). As an agreement number it has to come through as plain data.
const std::string kPlanted = R"("});alert(1);({")";

// The note makes two bodies differ, and the 40,000 filler bytes make the transfer more than a few
// lines long.
std::string pdf_of(const std::string& note) { return "%PDF-1.4\n% " + note + "\n" + std::string(40'000, 'x') + "\n%%EOF\n"; }

records::FetchJob job(const std::string& number) {
    return {.account = "a-" + number, .name = "Счёт", .from = "2025-01-01", .to = "2025-01-31", .number = number};
}

// Adds a helper that runs jobs off the main thread and gathers their results by key, which is the
// job's index in the list.
class BankScriptsWebKit : public testing::LoggedInBank {
protected:
    // Every job's outcome: the bytes as text, or "! error".
    std::map<std::size_t, std::string> fetch(const std::vector<records::FetchJob>& jobs, Status& status) {
        // Shared with the callback, which keeps its own reference, so the map lives as long as
        // either of them needs it.
        auto outcomes = std::make_shared<std::map<std::size_t, std::string>>();
        status = off_main([&, outcomes] {
            // The served bodies start with "%PDF", so an error marked "! " cannot be taken for
            // one.
            return bank::run::run_jobs(windows_, site_, jobs, [outcomes](std::size_t key, Result<std::vector<std::uint8_t>> got) {
                (*outcomes)[key] = got ? std::string(got->begin(), got->end()) : "! " + got.error();
            });
        });
        return *outcomes;
    }
};

TEST_F(BankScriptsWebKit, TwoJobsBringTheServedPdfsWithHeadersAndCookie) {
    bank_->set_statement(kNumber, pdf_of("first"));
    bank_->set_statement(kPlanted, pdf_of("second"));
    // One refusal for two jobs: three orders should arrive, the refused one, its repeat and the
    // other job's.
    bank_->answer_first("generate-document", {502});
    Status status;
    const auto outcomes = fetch({job(kNumber), job(kPlanted)}, status);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(outcomes, (std::map<std::size_t, std::string>{{0, pdf_of("first")}, {1, pdf_of("second")}}));
    // An alert run from the planted number would have raised this count.
    EXPECT_EQ(dialogs_, 0);

    std::vector<std::string> names;
    for (const testing::HttpHit& hit : bank_->api_hits()) {
        // Skips the 10 characters of "documents/" and keeps at most 21, the length of
        // "get-available-balance"; "generate-document" has 17 and fits whole.
        names.push_back(hit.path.substr(hit.path.rfind("documents/") + 10, 21));
        EXPECT_EQ(hit.method, "GET");
        EXPECT_EQ(hit.header("x-app-name"), "supreme") << hit.target;
        EXPECT_EQ(hit.header("x-app-version"), "1.0.0");
        EXPECT_EQ(hit.header("x-platform"), "web");
        EXPECT_EQ(hit.header("content-type"), "application/json");
        EXPECT_NE(hit.header("Cookie").find(bank_->session_cookie()), std::string::npos) << hit.target;
    }
    // The one 502 was tried again.
    EXPECT_EQ(std::count(names.begin(), names.end(), "generate-document"), 3);
    const auto orders = bank_->orders();
    ASSERT_EQ(orders.size(), 3u);
    // The planted job's order is expected last, after the refused one and its repeat, with the
    // number unchanged.
    EXPECT_EQ(orders[2][0], (std::pair<std::string, std::string>{"ACCOUNT_NUMBER", kPlanted}));
    // In the address the quotes, braces and semicolons are percent-encoded, while the parentheses
    // stay as they are, as encodeURIComponent leaves them.
    bool planted_balance = false;
    for (const testing::HttpHit& hit : bank_->api_hits())
        if (hit.target.find("get-available-balance?accountId=%22%7D)%3Balert(1)%3B(%7B%22&") != std::string::npos)
            planted_balance = true;
    EXPECT_TRUE(planted_balance);
}

TEST_F(BankScriptsWebKit, AReloadMidRunEndsTheRun) {
    bank_->set_statement(kNumber, pdf_of("first"));
    // Two refusals keep the job unfinished after its first order, which leaves time for the reload
    // to fall in the middle of the run.
    bank_->answer_first("generate-document", {502, 502});
    auto outcomes = std::make_shared<std::map<std::size_t, std::string>>();
    // The run blocks its thread, so it gets one of its own while this thread pumps the main loop
    // that the window needs.
    auto run = std::async(std::launch::async, [&] {
        // Marks a job whether it succeeded or failed, so an empty map at the end means that no
        // outcome was delivered at all.
        return bank::run::run_jobs(windows_, site_, {job(kNumber)}, [outcomes](std::size_t key, auto) { (*outcomes)[key] = "got"; });
    });
    ASSERT_TRUE(pump_until([&] { return bank_->orders().size() == 1; }));
    ASSERT_TRUE(windows_.evaluate(kLabel, "location.reload(); true", [](Result<std::string>) {}));
    // A zero wait just polls the future; a blocking wait here would stop the loop being pumped.
    ASSERT_TRUE(pump_until([&] { return run.wait_for(0s) == std::future_status::ready; }));
    Status status = run.get();
    EXPECT_EQ(status.ok() ? "ok" : status.error(), "страница банка перезагрузилась — запустите снова");
    EXPECT_TRUE(outcomes->empty());
}

// Of four rows two remain: the closed one and the credit one are dropped. The last has no name and
// no currency of its own, so it gets an empty name and the USD of its moneyAmount.
TEST_F(BankScriptsWebKit, TheAccountsQueryAnswersTheFilteredListAlsoHidden) {
    bank_->set_account_list(R"({"resultCode":"OK","payload":[
        {"id":"5012345678","name":"Зарплатный","accountType":"Current","status":"NORM","currency":{"name":"RUB"}},
        {"id":"5012345679","name":"Закрытый","accountType":"Saving","status":"CLOSED"},
        {"id":"5012345680","name":"Кредитка","accountType":"Credit","status":"NORM"},
        {"id":"5012345681","accountType":"Saving","status":"NORM","moneyAmount":{"currency":{"name":"USD"}}}]})");
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"id":"5012345678","name":"Зарплатный","kind":"Current","currency":"RUB"},
        {"id":"5012345681","name":"","kind":"Saving","currency":"USD"}])");
    // The shown pass comes first, because the window stays hidden once the second pass has hidden
    // it.
    for (const bool hidden : {false, true}) {
        if (hidden) {
            ASSERT_TRUE(windows_.hide(kLabel));
        }
        Result<nlohmann::json> value = off_main([&] { return bank::run::query(windows_, site_, site_.accounts_script); });
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(*value, expected) << (hidden ? "hidden" : "shown");
    }
    // Covers both passes: the query reached no API address but the account list.
    for (const testing::HttpHit& hit : bank_->api_hits())
        EXPECT_EQ(hit.target, "/api/common/v1/accounts_light_ib?appName=supreme");
}

}  // namespace
}  // namespace korvelin
