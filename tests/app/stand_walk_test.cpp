// A walk over the screens' commands through the test stand on the small seeded world:
// every one answers, and the anonymised display masks what it should.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

struct Call {
    std::string cmd;
    json args;
};

class StandWalk : public ::testing::Test {
protected:
    void SetUp() override {
        testing::build_world(data_.path(), testing::kSmallWorld);
        auto db = testing::open_plain(data_.path() / "data" / "korvelin.db");
        const auto id_of = [&](const std::string& description) {
            return testing::query_int(db, "SELECT id FROM operation WHERE description = '" + description + "' LIMIT 1");
        };
        invoice_ = id_of("Оплата по счёту 40702810900000054321 ООО Ромашка");
        contract_ = id_of("Платёж по договору 123456789012");
        account_ = testing::query_text(db, "SELECT folder FROM account ORDER BY folder LIMIT 1");
        category_ = testing::query_int(db, "SELECT id FROM category WHERE name = 'Супермаркеты'");
        // The world stores no originals; the overview names a statement's file, with the
        // contract in it as banks name them.
        testing::exec_sql(db, "UPDATE statement SET file_path = 'statement/' || account || '/' || contract || '.pdf'");
    }

    // Answers by command name; the calls run at the same time, so each name is called once.
    std::map<std::string, json> walk(const std::vector<Call>& calls, const char* anon = nullptr) {
        std::string input;
        for (std::size_t i = 0; i < calls.size(); ++i)
            input += json{{"id", calls[i].cmd}, {"cmd", calls[i].cmd}, {"args", calls[i].args}}.dump() + "\n";
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
        if (anon) environment.push_back(std::string("KORVELIN_ANON=") + anon);
        const testing::Finished finished =
            testing::run_program(KORVELIN_STAND, environment, input, {"--data", data_.path().string()});
        EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
        std::map<std::string, json> answers;
        std::istringstream out(finished.standard_output);
        for (std::string line; std::getline(out, line);) {
            const json answer = json::parse(line);
            if (answer.contains("id")) answers[answer["id"].get<std::string>()] = answer;
        }
        EXPECT_EQ(answers.size(), calls.size()) << finished.standard_output;
        return answers;
    }

    // The reading calls of the screens, with arguments that find something in the world.
    std::vector<Call> reading_calls() const {
        const json period = {{"start", "2024-01-01"}, {"end", "2024-12-31"}};
        return {
            {"overview", period},
            {"directory", json::object()},
            {"operations", {{"query", period}}},
            {"mark_suggest", {{"id", invoice_}}},
            {"mark_preview", {{"label", "Ромашка"}, {"pattern", "ООО Ромашка"}}},
            {"untracked_suggest", {{"ids", {contract_}}}},
            {"untracked_preview", {{"label", "Займ"}, {"pattern", "123456789012"}}},
            {"category_rule_preview", {{"category", category_}, {"pattern", "PYATEROCHKA"}}},
            {"snapshots", {{"account", account_}}},
            {"analytics", period},
            {"completeness", json::object()},
            {"history", {{"account", account_}, {"from", "2024-01-01"}, {"to", "2024-01-31"}}},
            {"statements", {{"account", account_}, {"start", "2024-01-01"}, {"end", "2024-12-31"}}},
        };
    }

    testing::TempDir data_;
    std::int64_t invoice_ = 0;
    std::int64_t contract_ = 0;
    std::string account_;
    std::int64_t category_ = 0;
};

TEST_F(StandWalk, EveryCommandAnswers) {
    std::vector<Call> calls = reading_calls();
    calls.push_back({"set_snapshot", {{"account", account_}, {"dayIso", "2030-01-31"}, {"amount", "1 000,50"}, {"note", ""}}});
    calls.push_back({"registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", account_}, {"name", "Основной"}}}}});
    std::map<std::string, json> answers = walk(calls);
    for (const Call& call : calls) {
        const json& answer = answers[call.cmd];
        EXPECT_TRUE(answer.contains("ok")) << call.cmd << ": " << answer;
    }
    EXPECT_FALSE(answers["mark_suggest"]["ok"].empty());
    EXPECT_FALSE(answers["untracked_suggest"]["ok"].empty());
    EXPECT_GT(answers["operations"]["ok"]["total"].get<int>(), 100);
    EXPECT_EQ(answers["history"]["ok"].size(), 31u);
    EXPECT_EQ(answers["set_snapshot"]["ok"], nullptr);
    // A rename has no inverse.
    EXPECT_EQ(answers["registry_edit"], (json{{"id", "registry_edit"}, {"ok", nullptr}}));

    // The balance written above is listed, then removed.
    answers = walk({{"snapshots", {{"account", account_}}}});
    EXPECT_EQ(answers["snapshots"]["ok"][0]["day"], "2030-01-31");
    answers = walk({{"delete_snapshot", {{"account", account_}, {"dayIso", "2030-01-31"}}}});
    EXPECT_EQ(answers["delete_snapshot"]["ok"], nullptr) << answers["delete_snapshot"];
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// Ten digits in a row or more: an account, contract or phone number.
bool has_long_number(const std::string& text) {
    int run = 0;
    for (char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run >= 10) return true;
    }
    return false;
}

TEST_F(StandWalk, AnonymisedDisplayMasksTheScreens) {
    const std::vector<Call> calls = reading_calls();
    std::map<std::string, json> plain = walk(calls);
    std::map<std::string, json> masked = walk(calls, "1");
    const std::set<std::string> masking = {"overview",     "operations",   "directory",        "mark_preview",
                                           "untracked_preview", "mark_suggest", "untracked_suggest"};
    for (const Call& call : calls) {
        ASSERT_TRUE(masked[call.cmd].contains("ok")) << call.cmd << ": " << masked[call.cmd];
        if (!masking.contains(call.cmd)) continue;
        const std::string shown = masked[call.cmd]["ok"].dump();
        EXPECT_NE(shown, plain[call.cmd]["ok"].dump()) << call.cmd;
        EXPECT_FALSE(has_long_number(shown)) << call.cmd << ": " << shown.substr(0, 2000);
    }
    // "true" is not the display.
    std::map<std::string, json> near = walk(calls, "true");
    for (const Call& call : calls) EXPECT_EQ(near[call.cmd], plain[call.cmd]) << call.cmd;
}

}  // namespace
}  // namespace korvelin
