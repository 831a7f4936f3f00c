// The test stand: the program's router over standard input and output, one JSON line per
// call and per answer, on the data folder it is given and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

class Stand : public ::testing::Test {
protected:
    // Runs the stand on the test's data folder with `calls` as its input, one a line, and
    // gives its output lines parsed.
    std::vector<json> run(const std::vector<json>& calls) {
        std::string input;
        for (const json& call : calls) input += call.dump() + "\n";
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        environment.push_back("KORVELIN_DATA=" + data_.path().string());
        finished_ = testing::run_program(KORVELIN_STAND, environment, input);
        EXPECT_EQ(finished_.exit_code, 0) << finished_.standard_error;
        std::vector<json> lines;
        std::istringstream out(finished_.standard_output);
        for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
        return lines;
    }

    testing::TempDir data_;
    testing::Finished finished_;
};

TEST_F(Stand, AboutAnswersWithTheVersion) {
    const std::vector<json> lines = run({{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}});
    ASSERT_EQ(lines.size(), 1u) << finished_.standard_output;
    EXPECT_EQ(lines[0]["id"], 1);
    EXPECT_EQ(lines[0]["ok"]["version"], "1.22.2");
    EXPECT_EQ(lines[0]["ok"]["banks"].size(), 9u);
    EXPECT_TRUE(finished_.standard_output.starts_with(R"({"id":1,"ok":{"version":"1.22.2",)"))
        << finished_.standard_output;
    // It prepared the database as the program does.
    EXPECT_TRUE(std::filesystem::exists(data_.path() / "data" / "korvelin.db"));
    EXPECT_EQ(lines[0]["ok"]["startup_error"], nullptr);
}

TEST_F(Stand, TwentyCallsAtOnceAllAnswerWithTheirIds) {
    std::vector<json> calls;
    const std::vector<std::pair<std::string, json>> kinds = {
        {"about", json::object()},
        {"Overview", json::object()},
        {"tax_year", {{"year", 2025.5}}},
        {"open_link", {{"key", "нет"}}},
        {"overview", {{"start", "2025-01-01"}, {"end", "2025-01-31"}}},
    };
    for (int id = 1; id <= 20; ++id) {
        const auto& [cmd, args] = kinds[id % kinds.size()];
        calls.push_back({{"id", id}, {"cmd", cmd}, {"args", args}});
    }
    const std::vector<json> lines = run(calls);
    std::map<int, json> by_id;
    for (const json& line : lines) {
        ASSERT_TRUE(line.contains("id")) << line;
        EXPECT_TRUE(by_id.emplace(line["id"].get<int>(), line).second) << "answered twice: " << line;
    }
    ASSERT_EQ(by_id.size(), 20u) << finished_.standard_output;
    for (int id = 1; id <= 20; ++id) {
        const json& line = by_id[id];
        switch (id % kinds.size()) {
            case 0: EXPECT_EQ(line["ok"]["version"], "1.22.2") << line; break;
            case 1: EXPECT_EQ(line["err"], "Command Overview not found") << line; break;
            case 2:
                EXPECT_EQ(line["err"],
                          "invalid args `year` for command `tax_year`: invalid type: floating point `2025.5`, "
                          "expected i32");
                break;
            case 3: EXPECT_EQ(line["err"], "неизвестная ссылка: нет") << line; break;
            case 4: EXPECT_TRUE(line.contains("err") || line.contains("ok")) << line; break;
        }
    }
}

TEST_F(Stand, ReportsAFailedPreparationThroughAbout) {
    testing::make_db_at_version(data_.path() / "data" / "korvelin.db", 15);
    const std::vector<json> lines = run({{{"id", "a"}, {"cmd", "about"}, {"args", json::object()}}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], "a");
    EXPECT_EQ(lines[0]["ok"]["startup_error"], store::schema::newer_version_text(15));
    EXPECT_EQ(finished_.standard_error, "база не подготовлена: " + store::schema::newer_version_text(15) + "\n");
}

TEST_F(Stand, LinesThatAreNoCallsAreNotRepeated) {
    const std::string secret = "t.SECRET-token";
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    environment.push_back("KORVELIN_DATA=" + data_.path().string());
    finished_ = testing::run_program(KORVELIN_STAND, environment,
                                     R"({"id":1,"cmd":"invest_token","args":{"token":")" + secret + "\n" +
                                         R"({"id":2,"args":{}})" + "\n\n" + R"({"id":3,"cmd":"about"})" + "\n");
    EXPECT_EQ(finished_.exit_code, 0);
    EXPECT_EQ(finished_.standard_output.find("SECRET"), std::string::npos);
    EXPECT_EQ(finished_.standard_error.find("SECRET"), std::string::npos);
    std::vector<json> lines;
    std::istringstream out(finished_.standard_output);
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u) << finished_.standard_output;
    std::map<int, json> by_id;
    for (const json& line : lines) by_id[line["id"].get<int>()] = line;
    EXPECT_TRUE(by_id[2].contains("err")) << by_id[2];
    EXPECT_EQ(by_id[3]["ok"]["version"], "1.22.2");
}

TEST(StandWithoutData, RefusesToStart) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        if (value) environment.push_back(std::string("KORVELIN_DATA=") + value);
        testing::TempDir home;
        environment.push_back("HOME=" + home.path().string());
        testing::Finished finished =
            testing::run_program(KORVELIN_STAND, environment, R"({"id":1,"cmd":"about","args":{}})" "\n");
        EXPECT_NE(finished.exit_code, 0);
        EXPECT_EQ(finished.standard_output, "");
        EXPECT_NE(finished.standard_error.find("KORVELIN_DATA"), std::string::npos) << finished.standard_error;
        EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "it touched the home folder";
    }
}

// The file is stored once, and the same bytes again are known.
TEST_F(Stand, ImportsABuilderPdfOnceAndKnowsItAfter) {
    {
        auto db = store::schema::open_rw(data_.path() / "data" / "korvelin.db");
        ASSERT_TRUE(db) << db.error();
        testing::exec_sql(*db, R"sql(
            INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/karta', 't-bank', 'Карта', 'счёт');
            INSERT INTO contract(number, account) VALUES ('40817810000000012345', 't-bank/karta');
        )sql");
    }
    Result<std::string> bytes = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    ASSERT_TRUE(bytes) << bytes.error();
    const json data(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    const json call = {{"cmd", "import_pdf"}, {"args", {{"name", "выписка.pdf"}, {"data", data}}}};
    json first = call, second = call;
    first["id"] = 1;
    second["id"] = 2;
    // One after the other: the second call starts when the first has answered.
    const std::vector<json> once = run({first});
    ASSERT_EQ(once.size(), 1u) << finished_.standard_output;
    EXPECT_EQ(once[0]["ok"]["ok"], true) << once[0];
    EXPECT_GT(once[0]["ok"]["added"].get<int>(), 0) << once[0];
    const std::vector<json> again = run({second});
    ASSERT_EQ(again.size(), 1u) << finished_.standard_output;
    EXPECT_EQ(again[0]["ok"]["ok"], true) << again[0];
    EXPECT_EQ(again[0]["ok"]["known"], true) << again[0];
    EXPECT_EQ(again[0]["ok"]["added"], 0) << again[0];
}

}  // namespace
}  // namespace korvelin
