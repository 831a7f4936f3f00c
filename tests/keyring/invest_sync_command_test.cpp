// `invest_sync` as the program runs it: the token from a real keyring, the loopback
// broker, the database of the data folder; in-process through the router and on the
// stand beside the fake-broker tool over TLS.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_call.hpp"
#include "commands/broker.hpp"
#include "invest/token.hpp"
#include "keyring/files_holding.hpp"
#include "keyring/test_keyring.hpp"
#include "router.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/sqlite.hpp"
#include "support/broker_scenario.hpp"
#include "support/db_builder.hpp"
#include "support/fake_broker.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/serving_program.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Distinctive, so that a find of it anywhere is no accident.
const std::string kSecret = "t.SyncQ7-distinctive_BROKERKEY.4k";
constexpr const char* kNoToken = "токена нет — подключите Т-Инвестиции";

using testing::files_holding;

// Each test gets a data folder, state and broker of its own, but the keyring outlives the fixture,
// so SetUp has to empty it. The tests then differ in whether they call keep_token() and in what
// they script the broker to answer.
class InvestSyncCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // This check comes before the clear: a fatal failure in it leaves SetUp before anything is
        // erased from a keyring.
        ASSERT_NO_FATAL_FAILURE(testing::require_test_keyring());
        ASSERT_TRUE(invest::token::clear(commands::system_keyring()));
        // Set here and not in the initialiser of app_, because broker_ is declared after app_ and
        // does not exist yet at that point.
        app_.broker = broker_.endpoint();
    }
    void keep_token() { ASSERT_TRUE(invest::token::set(commands::system_keyring(), kSecret)); }
    Result<std::string> sync() { return testing::call_command(app_, "invest_sync"); }
    // Reads the book with a callback that does nothing, only to have it cached. Callers wrap this
    // in ASSERT_NO_FATAL_FAILURE, since an ASSERT inside a helper leaves the helper and not the
    // test.
    void cache_book() {
        ASSERT_TRUE(state_.with_book([](store::Connection&, const ledger::Book&) -> Status { return {}; }));
        ASSERT_TRUE(state_.cached());
    }

    // The order of these members matters: context_ needs the path of data_, state_ the database
    // and opener of context_, and app_ both of them.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    testing::FakeBroker broker_;
};

TEST_F(InvestSyncCommand, WithoutATokenOpensNothingAndAsksNothing) {
    // The broker is ready to answer, so the empty list of hits below shows that the command
    // stopped by itself.
    testing::script_two_accounts(broker_);
    Result<std::string> answer = sync();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kNoToken);
    EXPECT_FALSE(fs::exists(context_.data.database));
    // Wider than the check above: no lock, journal or other side file may be left in the folder
    // either.
    EXPECT_TRUE(fs::is_empty(data_.path()));
    EXPECT_TRUE(broker_.hits().empty());
}

TEST_F(InvestSyncCommand, SummarisesThenARefusedTokenKeepsTheBook) {
    keep_token();
    testing::script_two_accounts(broker_);
    Result<std::string> first = sync();
    ASSERT_TRUE(first) << first.error();
    // The handler answers JSON text, so the expected summary is dumped too and carries its quotes.
    EXPECT_EQ(*first, json(testing::kTwoAccountsSummary).dump());
    ASSERT_NO_FATAL_FAILURE(cache_book());

    // Replaces only the accounts answer. The error expected below carries the status and the
    // message of this body, but not its code 16.
    broker_.script(testing::kBrokerAccounts, {401, R"({"code":16,"message":"authentication token is missing or invalid"})"});
    Result<std::string> refused = sync();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Т-Инвестиции: токен не подходит (401: authentication token is missing or invalid) — "
              "выпустите новый токен «только чтение»");
    // The refusal came with the first request, before anything could be stored, so the book cached
    // above is still good.
    EXPECT_TRUE(state_.cached());
}

// The third account's operations fail: its error, the first two and the third's row
// stored, nothing asked after. What was stored was committed, so the cached book is
// dropped, to be built again by the next reading command rather than met as another
// program's write.
TEST_F(InvestSyncCommand, AFailingAccountStopsWithItsErrorAndDropsTheBook) {
    keep_token();
    testing::script_two_accounts(broker_);
    ASSERT_TRUE(sync());
    ASSERT_NO_FATAL_FAILURE(cache_book());
    // Same A and B as before plus a new C. The answers already scripted for A and B stay in force,
    // and only C's operations are made to fail.
    broker_.script(testing::kBrokerAccounts, {200, R"({"accounts":[{"id":"A","name":"Брокерский"},
        {"id":"B","name":"ИИС"},{"id":"C","name":"Третий"}]})"});
    broker_.script_for_account(testing::kBrokerOperations, "C", {500, R"({"message":"internal"})"});
    // The broker keeps the hits of the first synchronisation too, so the second one is counted
    // from here.
    const std::size_t before = broker_.hits().size();
    Result<std::string> answer = sync();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Т-Инвестиции: OperationsService/GetOperationsByCursor: 500 internal");
    const std::vector<testing::HttpHit> hits = broker_.hits();
    // The last request is the failed one: no portfolio was asked for C.
    EXPECT_EQ(hits.back().path, testing::broker_path(testing::kBrokerOperations));
    EXPECT_EQ(hits.size() - before, 6u);  // accounts, then operations and a portfolio for A and B, then C
    store::Connection db = testing::must(store::Connection::open_read_only(context_.data.database));
    EXPECT_EQ(testing::query_int(db, "SELECT COUNT(*) FROM invest_account"), 3);
    // All seven belong to A and B. The second run met them again without doubling them, and C
    // added a row to invest_account but no operation.
    EXPECT_EQ(testing::query_int(db, "SELECT COUNT(*) FROM invest_operation"), 7);
    EXPECT_FALSE(state_.cached());
    // Taken before the book is rebuilt: if the command's own commit were mistaken for another
    // program's, the rebuild would raise this count.
    const int foreign = state_.foreign_writes();
    ASSERT_NO_FATAL_FAILURE(cache_book());
    EXPECT_EQ(state_.foreign_writes(), foreign);
}

// The second call waits for the first and answers its own summary; neither meets a
// locked database.
TEST_F(InvestSyncCommand, TwoCallsAtOnceBothSummarise) {
    keep_token();
    testing::script_two_accounts(broker_);
    // The 300 ms delay keeps the first call busy with its accounts request while the second one is
    // started.
    broker_.script(testing::kBrokerAccounts, {200, R"({"accounts":[
        {"id":"A","name":"Брокерский","type":"ACCOUNT_TYPE_TINKOFF","openedDate":"2021-03-10T00:00:00Z"},
        {"id":"B","name":"ИИС","type":"ACCOUNT_TYPE_TINKOFF_IIS","closedDate":"2023-01-10T00:00:00Z"}]})",
                                              std::chrono::milliseconds(300)});
    std::promise<Result<std::string>> answers[2];
    for (auto& answer : answers)
        ASSERT_TRUE(main::invoke_handler(app_, "invest_sync", "{}",
                                         [&answer](Result<std::string> r) { answer.set_value(std::move(r)); }));
    // A multiset, because the test does not fix which of the two calls gets to run first.
    std::multiset<std::string> texts;
    for (auto& answer : answers) {
        auto future = answer.get_future();
        // A bounded wait, so that two calls blocking each other fail the test instead of hanging
        // it.
        ASSERT_EQ(future.wait_for(testing::kHangGuard), std::future_status::ready);
        Result<std::string> got = future.get();
        ASSERT_TRUE(got) << got.error();
        texts.insert(json::parse(*got).get<std::string>());
    }
    // Whichever runs first reports the new operations; the other finds them stored and reports 0
    // new, with the same accounts, positions and bonds.
    EXPECT_EQ(texts, (std::multiset<std::string>{std::string(testing::kTwoAccountsSummary),
                                                 "счетов 2, новых операций 0, позиций 2, облигаций 1"}));
}

// The token travels only in the requests' header: not in an answer, a database or any
// other file under HOME.
TEST_F(InvestSyncCommand, TheTokenReachesNoAnswerOrFile) {
    keep_token();
    testing::script_two_accounts(broker_);
    Result<std::string> done = sync();
    ASSERT_TRUE(done) << done.error();
    // A fragment from the middle of the token is searched for, so a shortened or partly masked
    // token is caught as well.
    EXPECT_EQ(done->find("BROKERKEY"), std::string::npos);
    broker_.script(testing::kBrokerAccounts, {401, R"({"code":16,"message":"authentication token is missing or invalid"})"});
    Result<std::string> refused = sync();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().find("BROKERKEY"), std::string::npos) << refused.error();
    // Covers the requests of both calls, the successful and the refused.
    for (const testing::HttpHit& hit : broker_.hits()) {
        EXPECT_EQ(hit.header("Authorization"), "Bearer " + kSecret);
        EXPECT_EQ(hit.body.find("BROKERKEY"), std::string::npos);
    }
    const fs::path home = std::getenv("HOME");
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the paths found.
    for (const fs::path& root : {home, data_.path()})
        EXPECT_EQ(files_holding(root, "BROKERKEY"), std::vector<fs::path>()) << root;
}

// The stand beside the fake-broker tool: the token through `invest_token`, then a whole
// synchronisation over TLS.
TEST_F(InvestSyncCommand, OnTheStandOverTlsAfterTheToken) {
    testing::TempDir files;
    testing::ServingProgram fake(KORVELIN_FAKE_BROKER, {files.path().string()});
    // Checked before parsing, since json::parse throws on an empty line.
    ASSERT_FALSE(fake.first_line().empty());
    const json where = json::parse(fake.first_line());
    const std::string site = where.at("site");
    ASSERT_TRUE(site.starts_with("https://127.0.0.1:")) << site;

    testing::TempDir stand_data;
    // Without the variable, the data folder can come only from --data.
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    const std::vector<std::string> options = {"--data", stand_data.path().string(), "--broker-site", site,
                                              "--broker-ca", where.at("ca")};
    const json token_call = {{"id", 1}, {"cmd", "invest_token"}, {"args", {{"token", kSecret}}}};
    // This run ends before the next one starts, so the second process can get the token only from
    // the keyring.
    const testing::Finished stored = testing::run_program(KORVELIN_STAND, environment, token_call.dump() + "\n", options);
    ASSERT_EQ(stored.exit_code, 0) << stored.standard_error;
    EXPECT_EQ(stored.standard_output, "{\"id\":1,\"ok\":null}\n");

    const testing::Finished synced = testing::run_program(
        KORVELIN_STAND, environment, R"({"id":2,"cmd":"invest_sync","args":{}})" "\n", options);
    ASSERT_EQ(synced.exit_code, 0) << synced.standard_error;
    EXPECT_EQ(json::parse(synced.standard_output), (json{{"id", 2}, {"ok", testing::kTwoAccountsSummary}}))
        << synced.standard_output;
    for (const testing::Finished* run : {&stored, &synced}) {
        EXPECT_EQ(run->standard_output.find("BROKERKEY"), std::string::npos);
        EXPECT_EQ(run->standard_error.find("BROKERKEY"), std::string::npos);
    }
    EXPECT_EQ(files_holding(stand_data.path(), "BROKERKEY"), std::vector<fs::path>());
}

// Only a loopback address and a port, and a CA exactly with https.
TEST_F(InvestSyncCommand, TheStandRefusesOtherBrokerSites) {
    testing::TempDir stand_data;
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    const std::string data = stand_data.path().string();
    const std::string ca = (stand_data.path() / "ca.crt").string();
    // In order: user info after the port, twice; a host that is not loopback; a path after the
    // port; https without a CA; http with a CA; the option given twice.
    const std::vector<std::string> refused[] = {
        {"--data", data, "--broker-site", "http://127.0.0.1:1@host"},
        {"--data", data, "--broker-site", "https://127.0.0.1:1@host", "--broker-ca", ca},
        {"--data", data, "--broker-site", "http://example.org:8080"},
        {"--data", data, "--broker-site", "https://127.0.0.1:8443/path", "--broker-ca", ca},
        {"--data", data, "--broker-site", "https://127.0.0.1:8443"},
        {"--data", data, "--broker-site", "http://127.0.0.1:8080", "--broker-ca", ca},
        {"--data", data, "--broker-site", "http://127.0.0.1:8080", "--broker-site", "http://127.0.0.1:8081"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const testing::Finished finished = testing::run_program(KORVELIN_STAND, environment, "", arguments);
        // In each row, index 3 is the value of the first --broker-site, which names the failing
        // case.
        EXPECT_EQ(finished.exit_code, 2) << arguments[3];
        EXPECT_TRUE(finished.standard_error.starts_with("usage: korvelin-stand")) << finished.standard_error;
        EXPECT_NE(finished.standard_error.find("--broker-site"), std::string::npos);
        EXPECT_EQ(finished.standard_output, "");
    }
    // The counterpart: the same options with a plain loopback site are accepted, and the empty
    // input ends the run with 0. So the refusals above come from the site and CA arguments.
    EXPECT_EQ(testing::run_program(KORVELIN_STAND, environment, "", {"--data", data, "--broker-site", "http://127.0.0.1:8080"}).exit_code,
              0);
}

}  // namespace
}  // namespace korvelin
