// `invest_sync` on the stand against a loopback HTTPS broker that fails: a run stopped
// anywhere is completed by the next, an answer too large is not read on, and a token a
// server echoes reaches no reply, event or error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "commands/broker.hpp"
#include "invest/token.hpp"
#include "keyring/files_holding.hpp"
#include "keyring/test_keyring.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "support/broker_scenario.hpp"
#include "support/db_builder.hpp"
#include "support/fake_broker.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::BrokerReply;
using testing::FakeBroker;
using testing::must;
namespace fs = std::filesystem;

// The searches look for the word BROKERSECRET in the middle and not for the whole text, so a token
// cut short at either end is found as well.
const std::string kSecret = "t.StandQ9-distinctive_BROKERSECRET.7z";
// Limits the wait for one line or one request, not for a whole test.
constexpr auto kGuard = std::chrono::minutes(3);
// The id is what lines_until_answer() waits for; a second call on the same stand uses 2.
const json kSyncCall = {{"id", 1}, {"cmd", "invest_sync"}, {"args", json::object()}};

// Each test starts its own broker and stands. The token is passed to a stand through the keyring
// and not through its arguments, so the tests depend on SetUp() having stored it.
class BrokerOnStand : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the token is set: when the check fails, SetUp() ends here and no keyring is
        // written to.
        ASSERT_NO_FATAL_FAILURE(testing::require_test_keyring());
        ASSERT_TRUE(invest::token::set(commands::system_keyring(), kSecret));
    }

    // A stand on `data` whose broker is `broker`, its today fixed.
    testing::RunningProgram stand(const FakeBroker& broker, const fs::path& data) {
        // A data folder named in the caller's environment is removed, leaving the one in the
        // arguments.
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        // The fixed day makes the rows of separate runs comparable; with the real clock, a run
        // after midnight could store another day's history than the reference.
        return testing::RunningProgram(KORVELIN_STAND, environment,
                                       {"--data", data.string(), "--broker-site", broker.endpoint().base, "--broker-ca", tls_.cert.string(),
                                        "--today", std::string(testing::kResumeToday)});
    }

    // Every line the stand writes until the answer of call `id`, which comes last; none
    // when it ended or the guard passed first.
    static std::vector<json> lines_until_answer(testing::RunningProgram& program, int id) {
        // The lines before the answer are kept too, since the token tests search the events as
        // well as the replies.
        std::vector<json> lines;
        while (auto line = program.next_line(kGuard)) {
            lines.push_back(json::parse(*line));
            // A line without an id yields null here, which equals no number, so events never end
            // the wait.
            if (lines.back().value("id", json()) == id) return lines;
        }
        // The failure is recorded without leaving the caller, which gets the lines read so far.
        // The list may then be empty or end in something other than the answer, so callers check
        // it before they use back().
        ADD_FAILURE() << "no answer to call " << id << "; standard error: " << program.standard_error();
        return lines;
    }

    // One `invest_sync` on a stand of its own: its answer.
    json sync_once(const FakeBroker& broker, const fs::path& data) {
        testing::RunningProgram program = stand(broker, data);
        EXPECT_TRUE(program.send(kSyncCall.dump()));
        std::vector<json> lines = lines_until_answer(program, 1);
        // The stand has to end before the caller opens its database, and a clean end is part of
        // what is tested.
        EXPECT_EQ(program.finish(), 0) << program.standard_error();
        // A null value makes the caller's comparison fail, where back() on an empty list would be
        // undefined.
        return lines.empty() ? json() : lines.back();
    }

    // Declared before tls_, which is made inside this folder when the fixture is built.
    testing::TempDir certs_;
    const testing::TlsFiles tls_ = testing::make_test_certificate(certs_.path(), "broker");
};

using BrokerSyncResume = BrokerOnStand;

// Every broker row, candle, history point, ledger account and posted operation; the
// posted rows without their row ids and import time, which a replaced statement renews.
// "SELECT '<table>:' || quote(c1) || '|' || … FROM <table> ORDER BY 1".
std::string rows_sql(std::string_view table, const std::vector<std::string_view>& columns) {
    // Each row becomes one text, so rows of different tables can be compared in one list: columns
    // a and b of t give 't:' || quote(a) || '|' || quote(b). quote() is needed because joining
    // with a NULL would make the whole row NULL; it also keeps the number 1 apart from the text
    // '1'. The names go into the statement as they are, so they must be literals from this code.
    std::string sql = "SELECT '" + std::string(table) + ":'";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? " || '|'" : "") + " || quote(" + std::string(columns[i]) + ")";
    return sql + " FROM " + std::string(table) + " ORDER BY 1";
}

// Reads the database of a stand that has ended or been killed, through a connection that cannot
// change it.
std::vector<std::string> stored(const fs::path& data) {
    store::Connection db = must(store::Connection::open_read_only(data / "data" / "korvelin.db"));
    // These tables are compared with all their columns; the two below need a chosen list, because
    // some of their columns differ from run to run.
    std::vector<std::string> rows =
        testing::dump_tables(db, {"invest_account", "invest_instrument", "invest_operation", "invest_position",
                                  "invest_value", "invest_bond", "invest_coupon", "invest_event", "invest_candle",
                                  "invest_history", "account", "contract"});
    const std::string posted[] = {
        rows_sql("statement", {"account", "contract", "currency", "period_from", "covered_to", "created", "opening",
                               "closing", "file_sha256", "file_path"}),
        rows_sql("operation", {"account", "contract", "currency", "book_date", "date", "time", "amount", "op_amount",
                               "op_currency", "card", "kind", "doc_id", "description", "fp"})};
    for (const std::string& sql : posted)
        for (auto& [row] : must(store::query_rows<std::string>(db, sql))) rows.push_back(std::move(row));
    return rows;
}

// The rows of `actual` missing from `expected` ("+ …") and those of `expected` it lacks
// ("- …"): empty when both hold the same.
std::vector<std::string> differences(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // Tells only whether a row is present, not how often: two equal rows against one give no
    // difference. The caller therefore compares the number of rows as well.
    std::vector<std::string> out;
    for (const std::string& row : actual)
        if (std::find(expected.begin(), expected.end(), row) == expected.end()) out.push_back("+ " + row);
    for (const std::string& row : expected)
        if (std::find(actual.begin(), actual.end(), row) == actual.end()) out.push_back("- " + row);
    return out;
}

// A clean run on its own folder gives the reference rows. Each case then spoils a first run, lets
// a second one go through undisturbed on the same folder, and expects exactly the rows of the
// reference, so nothing may be missing, left half done or entered twice.
TEST_F(BrokerSyncResume, AFirstRunStoppedAnywhereIsCompletedByOneCleanRun) {
    testing::TempDir reference_data;
    {
        FakeBroker broker(tls_);
        testing::script_resume_world(broker);
        EXPECT_EQ(sync_once(broker, reference_data.path()),
                  (json{{"id", 1}, {"ok", "счетов 1, новых операций 5, позиций 1, облигаций 1"}}));
    }
    const std::vector<std::string> reference = stored(reference_data.path());
    {
        // The old bond at its price: 5 × 99.10 % of 1000, with its accrued interest.
        store::Connection db = must(store::Connection::open_read_only(reference_data.path() / "data" / "korvelin.db"));
        // Checks the reference itself, since every case is measured against it: a wrong price
        // there would otherwise pass in all of them.
        const Decimal securities = must(Decimal::parse(
            testing::query_text(db, "SELECT securities FROM invest_history WHERE account = 'R' AND day = '2026-07-06'")));
        // 5 × 1000 × 0.991 is 4955 without interest; the upper bound leaves less than 200 for the
        // accrued interest of all five.
        EXPECT_GE(securities, must(Decimal::parse("4955"))) << securities.to_string();
        EXPECT_LT(securities, must(Decimal::parse("5155"))) << securities.to_string();
    }

    // A refusal that says the instrument does not exist, unlike the 500s, which say nothing of it.
    const std::string not_found = R"({"code":5,"message":"instrument not found","description":"50002"})";
    struct Case {
        std::string label;
        std::function<void(FakeBroker&)> fault;
        std::optional<json> first_answer;  // none: the stand is killed
    };
    // The cases differ in how the first run ends. A 500 makes it answer with an error that names
    // the method; a 404 for the bond lets it finish, with one bond fewer in its count. In each
    // case the next run has to fetch what is lacking.
    const std::vector<Case> cases = {
        {"500 at GetPortfolio",
         [](FakeBroker& b) { b.script(testing::kBrokerPortfolio, {500, R"({"message":"internal"})"}); },
         json{{"id", 1}, {"err", "Т-Инвестиции: OperationsService/GetPortfolio: 500 internal"}}},
        {"500 at the old bond's GetInstrumentBy",
         [](FakeBroker& b) {
             // Bound to the instrument "OLD", not to the method as a whole.
             b.script_for_instrument(testing::kBrokerInstrumentBy, "OLD", {500, R"({"message":"internal"})"});
         },
         json{{"id", 1}, {"err", "Т-Инвестиции: InstrumentsService/GetInstrumentBy: 500 internal"}}},
        {"killed at the first GetInstrumentBy",
         [](FakeBroker& b) {
             // The ten minutes outlast kGuard, so the stand is still waiting for this reply when
             // it is killed.
             b.script_for_instrument(testing::kBrokerInstrumentBy, "OLD", {200, "{}", std::chrono::minutes(10)});
         },
         std::nullopt},
        {"404 for the old bond",
         [&](FakeBroker& b) { b.script_for_instrument(testing::kBrokerInstrumentBy, "OLD", {404, not_found}); },
         json{{"id", 1}, {"ok", "счетов 1, новых операций 5, позиций 1, облигаций 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so that the spoiled run is a first run, as in the reference.
        testing::TempDir data;
        FakeBroker broker(tls_);
        testing::script_resume_world(broker);
        // Applied after the normal answers, so that it replaces the one it is about.
        c.fault(broker);
        if (c.first_answer) {
            EXPECT_EQ(sync_once(broker, data.path()), *c.first_answer);
        } else {
            testing::RunningProgram program = stand(broker, data.path());
            ASSERT_TRUE(program.send(kSyncCall.dump()));
            // The kill has to wait until the request has arrived; sooner, the run might not have
            // begun and nothing would have been interrupted.
            ASSERT_TRUE(broker.wait_for(testing::kBrokerInstrumentBy, kGuard));
            program.kill_now();
        }
        // Puts the normal answers back. The broker and the folder stay the same, so the second run
        // finds whatever the first one left.
        testing::script_resume_world(broker);
        const json answer = sync_once(broker, data.path());
        // The text is not compared, because the number of new operations depends on how far the
        // first run got.
        EXPECT_TRUE(answer.contains("ok")) << answer;
        const std::vector<std::string> rows = stored(data.path());
        EXPECT_EQ(differences(rows, reference), std::vector<std::string>());
        // Finds a row entered twice, which differences() does not see.
        EXPECT_EQ(rows.size(), reference.size());
    }
}

using BrokerAnswerLimit = BrokerOnStand;

// 200 MB, announced and chunked: refused past 64 MiB, the stand's own peak memory well
// below the answer's size, and the stand answers the next call.
TEST_F(BrokerAnswerLimit, AHugeAnswerIsRefusedAndTheStandLivesOn) {
    // With a length, the size is known before the body is read; a chunked answer has none, so its
    // size shows only as the pieces arrive. Both have to end in the same error.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with a length" : "chunked");
        testing::TempDir data;
        FakeBroker broker(tls_);
        // The start of a valid answer, followed by 200,000,000 bytes of filler, about three times
        // the limit of 64 MiB (67,108,864 bytes).
        BrokerReply huge(200, R"({"accounts":[)");
        huge.filler = 200'000'000;
        huge.announce_length = announced;
        broker.script(testing::kBrokerAccounts, huge);
        testing::RunningProgram program = stand(broker, data.path());
        ASSERT_TRUE(program.send(kSyncCall.dump()));
        const std::vector<json> lines = lines_until_answer(program, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), (json{{"id", 1}, {"err", "Т-Инвестиции: ответ больше 64 МиБ: UsersService/GetAccounts"}}));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // A sanitizer's shadow and quarantine of freed blocks say nothing of the program's.
        const long peak_kb = program.peak_memory_kb();
        // A reading of zero would pass the upper bound below without having measured anything.
        EXPECT_GT(peak_kb, 0);
        // The bound is 195,312 kB, the size of the whole answer: a stand that had held all of it
        // in memory would not stay below.
        EXPECT_LT(peak_kb, 200'000'000 / 1024) << "the stand's own peak, in kB";
#endif
        // Sent to the same process, which shows that the refusal ended the call and not the
        // program.
        ASSERT_TRUE(program.send(R"({"id":2,"cmd":"about","args":{}})"));
        const std::vector<json> after = lines_until_answer(program, 2);
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.back().contains("ok")) << after.back();
        EXPECT_EQ(program.finish(), 0) << program.standard_error();
    }
}

using BrokerTokenNeverShown = BrokerOnStand;

// A broker that echoes the header and the bare token in a refusal's description, after
// a run that succeeded on the same stand.
TEST_F(BrokerTokenNeverShown, NoReplyEventOrErrorLineHoldsAnEchoedToken) {
    // Holds the token twice, once behind "Bearer" and once bare, so masking the header's form
    // alone would not be enough.
    const std::string echoed = "bad token: Bearer " + kSecret + " / " + kSecret;
    const std::string hidden = "bad token: Bearer *** / ***";
    // The two statuses lead to different messages: 401 has its own text, which asks for a new
    // token, while 500 is reported with the method's name. Both carry the broker's description and
    // need the masking.
    for (const int status : {401, 500}) {
        SCOPED_TRACE(status);
        testing::TempDir data;
        FakeBroker broker(tls_);
        testing::script_resume_world(broker);
        testing::RunningProgram program = stand(broker, data.path());
        ASSERT_TRUE(program.send(kSyncCall.dump()));
        std::vector<json> lines = lines_until_answer(program, 1);
        ASSERT_FALSE(lines.empty());
        // The run that succeeds comes first, so that the searches below also cover its events and
        // the rows it stored.
        EXPECT_TRUE(lines.back().contains("ok")) << lines.back();

        // Only the accounts are answered differently from here on; the stand and its data stay as
        // they were.
        broker.script(testing::kBrokerAccounts, {status, json{{"code", 16}, {"description", echoed}}.dump()});
        ASSERT_TRUE(program.send(R"({"id":2,"cmd":"invest_sync","args":{}})"));
        const std::vector<json> refused = lines_until_answer(program, 2);
        ASSERT_FALSE(refused.empty());
        // The exact text shows that the token alone is replaced and the rest of the broker's
        // description is kept.
        EXPECT_EQ(refused.back()["err"], status == 401 ? "Т-Инвестиции: токен не подходит (401: " + hidden +
                                                             ") — выпустите новый токен «только чтение»"
                                                       : "Т-Инвестиции: UsersService/GetAccounts: 500 " + hidden);
        EXPECT_EQ(program.finish(), 0);
        // Joins the lines of both calls, so that one search covers all the stand wrote to its
        // output.
        lines.insert(lines.end(), refused.begin(), refused.end());
        for (const json& line : lines) EXPECT_EQ(line.dump().find("BROKERSECRET"), std::string::npos) << line;
        EXPECT_EQ(program.standard_error().find("BROKERSECRET"), std::string::npos) << program.standard_error();
        // Searches every file under the folder, not just the database, after the stand has ended.
        EXPECT_EQ(testing::files_holding(data.path(), "BROKERSECRET"), std::vector<fs::path>());
        // The broker was sent the token itself.
        ASSERT_FALSE(broker.hits().empty());
        // Shows that the masking does not touch the header that is sent. Without this check, the
        // searches above would also pass for a stand that had never used the token.
        EXPECT_EQ(broker.hits().back().header("Authorization"), "Bearer " + kSecret);
    }
}

using BrokerHostileOnStand = BrokerOnStand;

// The token with every character a JSON escape, sent back inside an account's id (whose
// operations never end), an account's name or an operation's name: the run is refused
// without naming anything, and no reply, error line or file holds the token.
TEST_F(BrokerHostileOnStand, TheTokenEscapedInAnIdOrANameReachesNoReplyRowOrErrorLine) {
    std::string escaped;
    for (const unsigned char c : kSecret) {
        // Six characters and the closing zero fit; the character is unsigned, so its code cannot
        // turn into a longer negative one.
        char unit[8];
        std::snprintf(unit, sizeof unit, "\\u%04x", c);
        escaped += unit;
    }
    // The end of an account's object, to which each case adds the closing brackets. The answers
    // are put together as text, because the JSON library would not write the escapes out in this
    // form.
    const std::string closed = R"("openedDate":"2024-01-01T00:00:00Z","closedDate":"2024-12-01T00:00:00Z")";
    const json item = testing::broker_item("a1", "A", "INPUT", "100", "", 0, "EXECUTED", "2024-02-01T09:00:00Z");
    std::string named_item = testing::operations_page({item});
    // The name is put in after the page has been written as text, for the same reason. The id has
    // to be found: insert() at npos would throw and fail the test.
    named_item.insert(named_item.find(R"("id":"a1")"), R"("name":")" + escaped + R"(",)");
    struct Case {
        std::string label;
        std::string accounts;
        std::optional<std::string> operations;  // none: a next page for ever
        std::string refused;
    };
    // The first two are refused while the accounts are read and the third only at the operations.
    // Each error names the method and nothing from the answer.
    const std::vector<Case> cases = {
        {"account id", R"({"accounts":[{"id":")" + escaped + R"(",)" + closed + "}]}", std::nullopt,
         "Т-Инвестиции: ответ не разобран: UsersService/GetAccounts"},
        {"account name", R"({"accounts":[{"id":"A","name":"Счёт )" + escaped + R"(",)" + closed + "}]}",
         testing::operations_page({item}), "Т-Инвестиции: ответ не разобран: UsersService/GetAccounts"},
        {"operation name", R"({"accounts":[{"id":"A",)" + closed + "}]}", named_item,
         "Т-Инвестиции: ответ не разобран: OperationsService/GetOperationsByCursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempDir data;
        FakeBroker broker(tls_);
        broker.script(testing::kBrokerAccounts, {200, c.accounts});
        if (c.operations) {
            broker.script(testing::kBrokerOperations, {200, *c.operations});
        } else {
            // The counter is shared with the handler, which outlives this block and is called once
            // for each page.
            auto pages = std::make_shared<int>(0);
            broker.answer_with(testing::kBrokerOperations, [pages](const std::string&) {
                // Every page is empty but has a new cursor, "cursor-1", "cursor-2" and so on, so a
                // run that accepted the account's id would find neither an end nor a repeated
                // cursor to stop at.
                const int page = ++*pages;
                return BrokerReply(200, json{{"items", json::array()},
                                             {"hasNext", true},
                                             {"nextCursor", "cursor-" + std::to_string(page)}}
                                            .dump());
            });
        }
        testing::RunningProgram program = stand(broker, data.path());
        ASSERT_TRUE(program.send(kSyncCall.dump()));
        std::vector<json> lines = lines_until_answer(program, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), (json{{"id", 1}, {"err", c.refused}}));
        // Shows what is stored after the refusal: an account or operation kept under the token's
        // text could come out in this reply.
        ASSERT_TRUE(program.send(R"({"id":2,"cmd":"invest","args":{}})"));
        const std::vector<json> shown = lines_until_answer(program, 2);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.back().contains("ok")) << shown.back();
        EXPECT_EQ(program.finish(), 0);
        lines.insert(lines.end(), shown.begin(), shown.end());
        // The lines were parsed and are written again here, so a token that came out as escapes is
        // back in plain letters and is found too.
        for (const json& line : lines) EXPECT_EQ(line.dump().find("BROKERSECRET"), std::string::npos) << line;
        EXPECT_EQ(program.standard_error().find("BROKERSECRET"), std::string::npos) << program.standard_error();
        EXPECT_EQ(testing::files_holding(data.path(), "BROKERSECRET"), std::vector<fs::path>());
    }
}

}  // namespace
}  // namespace korvelin
