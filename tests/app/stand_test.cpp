// The test stand: the program's router over standard input and output, one JSON line per
// call and per answer, on the data folder it is given and no other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/fake_update_feed.hpp"
#include "support/release_signing.hpp"
#include "support/run_program.hpp"
#include "support/sheet_files.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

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
        return run_text(input);
    }

    // The same with the input given as text; `report_peak` has the stand end by telling
    // its peak memory.
    std::vector<json> run_text(const std::string& input, bool report_peak = false) {
        std::vector<std::string> environment =
            testing::environment_without({"KORVELIN_DATA", "KORVELIN_STAND_REPORT_PEAK"});
        if (report_peak) environment.push_back("KORVELIN_STAND_REPORT_PEAK=1");
        finished_ = testing::run_program(KORVELIN_STAND, environment, input, {"--data", data_.path().string()});
        EXPECT_EQ(finished_.exit_code, 0) << finished_.standard_error;
        std::vector<json> lines;
        std::istringstream out(finished_.standard_output);
        for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
        return lines;
    }

    // The card account whose contract the builder's T-Bank statement names.
    void add_tbank_card() {
        auto db =
            store::schema::open_rw(data_.path() / "data" / "korvelin.db", files::real_writer(), testing::write_key());
        ASSERT_TRUE(db) << db.error();
        testing::exec_sql(*db, R"sql(
            INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/karta', 't-bank', 'Карта', 'счёт');
            INSERT INTO contract(number, account) VALUES ('40817810000000012345', 't-bank/karta');
        )sql");
    }

    // The stand's own peak resident set as it told it, in kilobytes; -1 when it did not.
    // A spawned child's wait4 figure would not do: it counts the memory of the parent
    // that spawned it, here a test program that may hold much more than the stand.
    long told_peak_kb() const {
        const std::string mark = "korvelin-stand: peak_rss_kb ";
        const std::size_t at = finished_.standard_error.rfind(mark);
        if (at == std::string::npos) return -1;
        return std::strtol(finished_.standard_error.c_str() + at + mark.size(), nullptr, 10);
    }

    testing::TempDir data_;
    testing::Finished finished_;
};

TEST_F(Stand, AboutAnswersWithTheVersion) {
    const std::vector<json> lines = run({{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}});
    ASSERT_EQ(lines.size(), 1u) << finished_.standard_output;
    EXPECT_EQ(lines[0]["id"], 1);
    EXPECT_EQ(lines[0]["ok"]["version"], kVersion);
    EXPECT_EQ(lines[0]["ok"]["banks"].size(), 9u);
    EXPECT_TRUE(finished_.standard_output.starts_with(std::string(R"({"id":1,"ok":{"version":")") + kVersion + "\","))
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
            case 0: EXPECT_EQ(line["ok"]["version"], kVersion) << line; break;
            case 1: EXPECT_EQ(line["err"], "нет такой команды: Overview") << line; break;
            case 2:
                EXPECT_EQ(line["err"], "команда tax_year: аргумент year — ожидалось целое число");
                break;
            case 3: EXPECT_EQ(line["err"], "неизвестная ссылка: нет") << line; break;
            case 4: EXPECT_TRUE(line.contains("err") || line.contains("ok")) << line; break;
        }
    }
}

TEST_F(Stand, ReportsAFailedPreparationThroughAbout) {
    testing::make_db_at_version(data_.path() / "data" / "korvelin.db", store::schema::kSchemaVersion + 1);
    const std::vector<json> lines = run({{{"id", "a"}, {"cmd", "about"}, {"args", json::object()}}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], "a");
    EXPECT_EQ(lines[0]["ok"]["startup_error"], store::schema::newer_version_text(store::schema::kSchemaVersion + 1));
    EXPECT_EQ(finished_.standard_error, "база не подготовлена: " + store::schema::newer_version_text(store::schema::kSchemaVersion + 1) + "\n");
}

// A line that cannot be read is answered under its id when that was readable, without
// repeating the line; a line that is JSON but no call is refused for its missing command.
TEST_F(Stand, LinesThatAreNoCallsAreAnsweredWithoutRepeatingThem) {
    const std::string secret = "t.SECRET-token";
    const std::vector<std::string> lines = {
        R"({"id":1,"cmd":"invest_token","args":{"token":")" + secret,
        R"({"id":2,"args":{}})",
        "",
        R"({"id":3,"cmd":"about"})",
        // Half a surrogate pair: in the arguments, the command's reader refuses it.
        R"({"id":4,"cmd":"open_link","args":{"key":"\ud800"}})",
        // In the command's name or the id, the stand cannot read the line.
        R"({"id":5,"cmd":"\ud800","args":{}})",
        R"({"id":"\ud800","cmd":"about","args":{}})",
        R"({"id":6 "cmd":"about","args":{}})",
        R"({"id":7,"cmd":"about","args":{}} and more)",
        R"([8,"about"])",
        // An id nested deeper than a command's argument may be.
        R"({"id":)" + std::string(100'000, '[') + std::string(100'000, ']') + R"(,"cmd":"about","args":{}})",
        R"({"id":9,"cmd":"about","args":{"ignored":[1,{"a":"}]"}]}})",
    };
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const std::vector<json> answers = run_text(input);
    EXPECT_EQ(finished_.standard_output.find("SECRET"), std::string::npos);
    EXPECT_EQ(finished_.standard_error.find("SECRET"), std::string::npos);
    ASSERT_EQ(answers.size(), 11u) << finished_.standard_output;
    std::map<int, json> by_id;
    std::vector<json> without_id;
    for (const json& answer : answers) {
        if (answer["id"].is_null())
            without_id.push_back(answer["err"]);
        else
            by_id[answer["id"].get<int>()] = answer;
    }
    const std::string unread = "стенд: строка вызова не разобрана";
    EXPECT_EQ(by_id[1]["err"], unread);
    EXPECT_EQ(by_id[2]["err"], "стенд: вызов без имени команды");
    EXPECT_EQ(by_id[3]["ok"]["version"], kVersion);
    EXPECT_EQ(by_id[4]["err"], "команда open_link: аргументы — это не JSON (ошибка в позиции 15)") << by_id[4];
    EXPECT_EQ(by_id[5]["err"], unread);
    EXPECT_EQ(by_id[6]["err"], unread);
    EXPECT_EQ(by_id[7]["err"], unread);
    EXPECT_EQ(by_id[9]["ok"]["version"], kVersion);
    EXPECT_EQ(without_id, (std::vector<json>{unread, "стенд: вызов без имени команды", unread})) << finished_.standard_output;
}

// Input is read in large blocks: lines longer than a block, lines that end inside one,
// empty lines and a last line without its newline are each read whole, once.
TEST_F(Stand, LinesOfEveryLengthAreReadWholeWhereverTheyEnd) {
    const auto about = [](int id, std::size_t pad) {
        return R"({"id":)" + std::to_string(id) + R"(,"cmd":"about","args":{"pad":")" + std::string(pad, 'x') + R"("}})";
    };
    const std::vector<std::size_t> pads = {0, 3'000'000, 10, (std::size_t{1} << 20) - 40, 1 << 20, 5, 2'500'000, 0};
    std::string input;
    for (std::size_t i = 0; i < pads.size(); ++i) {
        input += about(static_cast<int>(i + 1), pads[i]);
        input += i % 3 == 1 ? "\n\n" : "\n";
    }
    input += about(static_cast<int>(pads.size() + 1), 100);  // no newline after it
    const std::vector<json> answers = run_text(input);
    std::map<int, json> by_id;
    for (const json& answer : answers) EXPECT_TRUE(by_id.emplace(answer["id"].get<int>(), answer).second) << answer;
    ASSERT_EQ(by_id.size(), pads.size() + 1) << finished_.standard_output.substr(0, 500);
    for (const auto& [id, answer] : by_id) EXPECT_EQ(answer["ok"]["version"], kVersion) << id;
}

// The stand hands the arguments on as text, and the command applies its own limit.
using DeepArgumentsOnTheStand = Stand;

TEST_F(DeepArgumentsOnTheStand, AreRefusedUnderTheCallsId) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::vector<json> answers = run_text(
        R"({"id":1,"cmd":"registry_edit","args":{"edit":{"op":"rename_account","folder":"t-bank/karta","name":)" +
        deep + "}}}\n" + R"({"id":2,"cmd":"about","args":{}})" + "\n");
    std::map<int, json> by_id;
    for (const json& answer : answers) by_id[answer["id"].get<int>()] = answer;
    ASSERT_EQ(by_id.size(), 2u) << finished_.standard_output;
    EXPECT_EQ(by_id[1]["err"],
              "команда registry_edit: аргумент edit — вложенность глубже 512 уровней");
    EXPECT_EQ(by_id[2]["ok"]["version"], kVersion);
}

// A statement of 20 MB arrives as a line of about 70 MB; the stand holds that text and
// the file's bytes, never a tree of its numbers.
TEST_F(Stand, ImportsATwentyMegabyteStatementWithinThreeTimesItsLine) {
    add_tbank_card();
    if (HasFatalFailure()) return;
    Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    ASSERT_TRUE(pdf) << pdf.error();
    // The statement, bytes spread like a compressed stream's up to 20 MB, and its own
    // cross-reference pointer again at the end, where a reader looks for it.
    const std::size_t pointer = pdf->rfind("startxref");
    ASSERT_NE(pointer, std::string::npos);
    const std::string tail = std::string("\n").append(*pdf, pointer);
    std::string bytes = *pdf;
    std::uint32_t seed = 12345;
    while (bytes.size() + tail.size() < 20'000'000) {
        seed = seed * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(seed >> 24));
    }
    bytes += tail;
    std::string line = R"({"id":1,"cmd":"import_pdf","args":{"name":"выписка.pdf","data":[)";
    line.reserve(bytes.size() * 4 + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    line += "]}}\n";
    const long line_kb = static_cast<long>(line.size() / 1024);

    const std::vector<json> answers = run_text(line, true);
    ASSERT_EQ(answers.size(), 1u) << finished_.standard_output;
    const json& answer = answers[0];
    EXPECT_EQ(answer["id"], 1);
    EXPECT_EQ(answer["ok"]["ok"], true) << answer;
    EXPECT_GT(answer["ok"]["added"].get<int>(), 0) << answer;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Its start alone (libraries, database) is a good part of this.
    const long peak_kb = told_peak_kb();
    EXPECT_GT(peak_kb, 0) << finished_.standard_error;
    EXPECT_LT(peak_kb, 3 * line_kb) << "line " << line_kb << " kB";
#endif
}

// Without --data (the program's KORVELIN_DATA does not stand in for it) or with an empty
// one, the stand never falls back to the user's own folder.
TEST(StandWithoutData, RefusesToStart) {
    struct Case {
        const char* korvelin_data;
        std::vector<std::string> arguments;
        const char* told;
    };
    testing::TempDir elsewhere;
    const std::vector<Case> cases = {
        {nullptr, {}, "--data"},
        {elsewhere.path().c_str(), {}, "--data"},
        {nullptr, {"--data", ""}, "usage: korvelin-stand --data DIR"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        if (c.korvelin_data) environment.push_back(std::string("KORVELIN_DATA=") + c.korvelin_data);
        testing::TempDir home;
        environment.push_back("HOME=" + home.path().string());
        testing::Finished finished = testing::run_program(KORVELIN_STAND, environment,
                                                          R"({"id":1,"cmd":"about","args":{}})" "\n", c.arguments);
        EXPECT_NE(finished.exit_code, 0);
        EXPECT_EQ(finished.standard_output, "");
        EXPECT_NE(finished.standard_error.find(c.told), std::string::npos) << finished.standard_error;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "it used KORVELIN_DATA";
        EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "it touched the home folder";
    }
}

// The file is stored once, and the same bytes again are known.
TEST_F(Stand, ImportsABuilderPdfOnceAndKnowsItAfter) {
    add_tbank_card();
    if (HasFatalFailure()) return;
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

// The stand opens no window and links no window library, yet starts helper programs:
// open_link reaches the system's link opener through it.
TEST_F(Stand, LinksNoWindowLibraryAndStillOpensLinks) {
    std::string libraries;
    {
        FILE* ldd = popen(("ldd " + std::string(KORVELIN_STAND)).c_str(), "r");
        ASSERT_NE(ldd, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, ldd)) libraries += buffer;
        EXPECT_EQ(pclose(ldd), 0) << libraries;
    }
    EXPECT_NE(libraries.find("libsqlite3"), std::string::npos) << libraries;
    for (const char* window : {"libgtk", "libgdk", "libwebkit2gtk", "libjavascriptcoregtk"})
        EXPECT_EQ(libraries.find(window), std::string::npos) << window << " in\n" << libraries;

    testing::TempDir bin;
    const std::filesystem::path log = data_.path() / "xdg-open.log";
    {
        std::ofstream fake(bin.path() / "xdg-open");
        fake << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string() << "'\n";
    }
    std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "PATH"});
    environment.push_back("PATH=" + bin.path().string() + ":" + std::getenv("PATH"));
    const json call = {{"id", 1}, {"cmd", "open_link"}, {"args", {{"key", "tinvest_tokens"}}}};
    const testing::Finished finished =
        testing::run_program(KORVELIN_STAND, environment, call.dump() + "\n", {"--data", data_.path().string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    EXPECT_EQ(json::parse(finished.standard_output), json({{"id", 1}, {"ok", nullptr}})) << finished.standard_output;
    std::ifstream opened(log);
    std::string count, address;
    std::getline(opened, count);
    std::getline(opened, address);
    EXPECT_EQ(count, "1");
    EXPECT_TRUE(address.starts_with("https://")) << address;
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// The stand's update options: a loopback feed, a key and a copy to replace, all four
// together; never the stand itself.
class StandUpdate : public ::testing::Test {
protected:
    testing::Finished run(const std::vector<std::string>& arguments) {
        const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
        std::vector<std::string> with_data = {"--data", data_.path().string()};
        with_data.insert(with_data.end(), arguments.begin(), arguments.end());
        return testing::run_program(KORVELIN_STAND, environment,
                                    R"({"id":1,"cmd":"update_check","args":{}})" "\n", with_data);
    }

    testing::TempDir data_;
    testing::TempDir files_;
};

TEST_F(StandUpdate, WithoutAFeedUpdatesAreNotSetUp) {
    const testing::Finished finished = run({});
    EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
    EXPECT_EQ(finished.standard_output, "{\"id\":1,\"err\":\"обновления не настроены\"}\n");
}

TEST_F(StandUpdate, RefusesOtherHostsPartialOptionsAndItself) {
    const std::string key = (files_.path() / "key.pub").string();
    const std::string ca = (files_.path() / "ca.crt").string();
    const std::string copy = (files_.path() / "korvelin").string();
    for (const std::string& file : {key, ca, copy}) std::ofstream(file) << "x";
    const std::string feed = "https://127.0.0.1:4443/korvelin/latest.json";
    auto with = [&](std::string feed_url, std::string target) {
        return std::vector<std::string>{"--update-feed", feed_url, "--update-key", key, "--update-ca", ca,
                                        "--update-target", target};
    };
    const std::vector<std::string> refused[] = {
        with("https://example.org:4443/korvelin/latest.json", copy),
        with("https://127.0.0.1:4443@example.org/latest.json", copy),
        with("http://127.0.0.1:4443/korvelin/latest.json", copy),
        with(feed, KORVELIN_STAND),
        with(feed, (files_.path() / "нет").string()),
        {"--update-feed", feed, "--update-key", key},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const testing::Finished finished = run(arguments);
        EXPECT_EQ(finished.exit_code, 2) << arguments[1] << " " << arguments.back();
        EXPECT_EQ(finished.standard_output, "");
    }
    EXPECT_EQ(run(with(feed, copy)).exit_code, 0);
}

// With a package database whose list of korvelin-app's files names the copy, the stand
// tells of the release and refuses to install it, as the program does for a packaged file.
TEST_F(StandUpdate, CopyAPackageOwnsIsNotReplaced) {
    namespace fs = std::filesystem;
    testing::FakeUpdateFeed feed(files_.path());
    feed.offer("99.0.0", std::nullopt, {.bytes = "#!/bin/sh\necho new\n"});
    const fs::path key = files_.path() / "key.pub";
    std::ofstream(key) << testing::public_key_file(feed.key());
    const fs::path copy = files_.path() / "korvelin";
    std::ofstream(copy) << "#!/bin/sh\necho old\n";
    const fs::path admindir = files_.path() / "dpkg";
    fs::create_directories(admindir / "info");
    std::ofstream(admindir / "info" / "korvelin-app.list") << "/usr\n" << copy.string() << "\n";

    const testing::Finished finished = testing::run_program(
        KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
        R"({"id":1,"cmd":"update_check","args":{}})" "\n" R"({"id":2,"cmd":"update_install","args":{}})" "\n",
        {"--data", data_.path().string(), "--update-feed", feed.manifest_url(), "--update-key", key.string(),
         "--update-ca", feed.ca_file(), "--update-target", copy.string(), "--update-admindir", admindir.string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    std::map<int, json> answers;
    std::istringstream lines(finished.standard_output);
    for (std::string line; std::getline(lines, line);) {
        const json answer = json::parse(line);
        answers[answer["id"].get<int>()] = answer;
    }
    EXPECT_EQ(answers[1], json({{"id", 1}, {"ok", {{"version", "99.0.0"}, {"notes", nullptr}}}}));
    EXPECT_EQ(answers[2], json({{"id", 2},
                                {"err", "обновление не установлено: Корвелин установлен пакетом korvelin-app: "
                                        "обновите его через менеджер пакетов"}}));
    std::ifstream kept(copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "#!/bin/sh\necho old\n");
}

// Hostile spreadsheets and OFX files sent one after another: each refused naming the file,
// the stand growing by no more than a statement's reading allows, and answering after them.
TEST_F(Stand, HostileSheetsAndOfxFilesAreRefusedAndTheStandGoesOn) {
    run_text(json({{"id", 0}, {"cmd", "about"}, {"args", json::object()}}).dump() + "\n", true);
    const long idle_kb = told_peak_kb();
    std::string input;
    const std::vector<testing::HostileFile> files = testing::hostile_sheet_and_ofx_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::vector<std::uint8_t> data(files[i].bytes.begin(), files[i].bytes.end());
        input += json({{"id", i + 1}, {"cmd", "import_pdf"}, {"args", {{"name", files[i].name}, {"data", data}}}}).dump() + "\n";
    }
    input += json({{"id", files.size() + 1}, {"cmd", "about"}, {"args", json::object()}}).dump() + "\n";
    const std::vector<json> answers = run_text(input, true);
    ASSERT_EQ(answers.size(), files.size() + 1) << finished_.standard_output;
    std::map<std::size_t, json> by_id;
    for (const json& answer : answers) by_id[answer["id"].get<std::size_t>()] = answer;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const json& reply = by_id[i + 1]["ok"];
        EXPECT_EQ(reply["ok"], false) << files[i].name << reply;
        EXPECT_NE(reply["message"].get<std::string>().find(files[i].words), std::string::npos) << reply;
    }
    EXPECT_EQ(by_id[files.size() + 1]["ok"]["version"], kVersion);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const long peak_kb = told_peak_kb();
    EXPECT_GT(idle_kb, 0) << finished_.standard_error;
    EXPECT_LT(peak_kb - idle_kb, 150 * 1024) << "idle " << idle_kb << " kB, peak " << peak_kb << " kB";
    RecordProperty("growth_kb", static_cast<int>(peak_kb - idle_kb));
#endif
}

}  // namespace
}  // namespace korvelin
