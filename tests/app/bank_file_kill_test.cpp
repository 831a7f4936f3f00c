// Bank files and profiles killed inside their write: the process is stopped with SIGKILL
// as it enters a chosen write to the database or its journal. The program started next
// opens the folder and shows either everything or nothing of the write: no statement
// without its operations, no profile but the one before or the one saved.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "commands/statements.hpp"
#include "records/write.hpp"
#include "state/app_state.hpp"
#include "store/schema.hpp"
#include "support/bank_files.hpp"
#include "support/db_builder.hpp"
#include "support/killed_in_write.hpp"
#include "support/stand_answers.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kLongRows = 100'000;

// A command run over the data folder `root` as a started program runs it.
json call_in(const fs::path& root, const std::string& command, const json& args) {
    const context::Context context = testing::test_context(root);
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    Result<std::string> answer = testing::call_command(app, command, args.dump());
    if (!answer) return json{{"refused", answer.error()}};
    return json::parse(*answer);
}

json import_args(const std::string& name, const std::string& bytes) {
    return {{"name", name}, {"data", std::vector<std::uint8_t>(bytes.begin(), bytes.end())}};
}

// The command's work done on the calling thread over the data folder `root`, as a
// started program does it (the commands' worker threads are the test process's and
// are not forked): true when it succeeded.
using Work = std::function<bool(const commands::App&)>;

Work importing(const std::string& name, const std::string& bytes) {
    return [=](const commands::App& app) {
        records::ImportPdfArgs args;
        args.name = name;
        args.data = records::Bytes(bytes.begin(), bytes.end());
        return commands::import_pdf(app, std::move(args)).ok;
    };
}

Work saving(const bankfiles::Profile& profile) {
    return [=](const commands::App& app) { return static_cast<bool>(commands::file_profile_save(app, {.profile = profile})); };
}

// Runs `work` in a process of its own killed at its `nth` write to the database of `root`.
testing::KilledRun killed_work(const fs::path& root, const Work& work, int nth) {
    const std::string database = fs::canonical(root).string() + "/data/korvelin.db";
    return testing::run_killed_at_write(
        [&] {
            const context::Context context = testing::test_context(root);
            state::AppState state{context.data.database, context.opener};
            const commands::App app{.context = context, .state = state, .emit = {}};
            return work(app) ? 0 : 1;
        },
        database, nth);
}

std::int64_t count(const fs::path& root, const std::string& sql) {
    auto db = testing::open_plain(root / "data" / "korvelin.db");
    return testing::query_int(db, sql);
}

std::string integrity(const fs::path& root) {
    auto db = testing::open_plain(root / "data" / "korvelin.db");
    return testing::query_text(db, "PRAGMA integrity_check");
}

// The kill points: the first two writes, a few between and the last, counted in a run
// of the same call left to end.
std::vector<int> kill_points(int writes) {
    std::set<int> points = {1, 2, writes / 4, writes / 2, writes * 3 / 4, writes - 1, writes};
    points.erase(0);
    return {points.begin(), points.end()};
}

class BankFileKill : public ::testing::Test {
protected:
    // A copy of the prepared folder for one round.
    fs::path round(const std::string& name) {
        const fs::path copy = root_ / name;
        fs::copy(prepared_, copy, fs::copy_options::recursive);
        return copy;
    }

    testing::TempDir root_;
    fs::path prepared_ = root_ / "prepared";
};

TEST_F(BankFileKill, AnImportOfALongFileKilledInItsWriteLeavesTheWholeStatementOrNone) {
    fs::create_directories(prepared_);
    ASSERT_FALSE(call_in(prepared_, "file_profile_save", {{"profile", json::parse(records::to_json(testing::long_profile()))}})
                     .contains("refused"));
    // The account is known through a short file of the same card, days before the long one.
    json first = call_in(prepared_, "import_pdf", import_args("короткая.csv", testing::long_csv(3, day::from_ymd(2022, 12, 1))));
    ASSERT_FALSE(first["unknown"].is_null()) << first;
    first = call_in(prepared_, "adopt_pdf", {{"inbox", first["inbox"]}, {"folder", nullptr}, {"name", "Длинная"}});
    ASSERT_EQ(first["ok"], true) << first;
    const std::string bytes = testing::long_csv(kLongRows, day::from_ymd(2023, 1, 1));
    const Work work = importing("длинная.csv", bytes);

    const testing::KilledRun whole = killed_work(round("whole"), work, INT_MAX);
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(whole.exit_code, 0);
    ASSERT_GT(whole.writes, 2);
    EXPECT_EQ(count(root_ / "whole", "SELECT COUNT(*) FROM operation"), 3 + kLongRows);

    int stored = 0;
    for (const int nth : kill_points(whole.writes)) {
        SCOPED_TRACE(::testing::Message() << "killed at write " << nth << " of " << whole.writes);
        const fs::path data = round("killed" + std::to_string(nth));
        ASSERT_TRUE(killed_work(data, work, nth).killed);

        // The next start opens the folder and sees what the database holds.
        const std::vector<json> answers = testing::stand_answers(
            KORVELIN_STAND, data,
            {{{"id", 1}, {"cmd", "about"}, {"args", json::object()}},
             {{"id", 2}, {"cmd", "operations"}, {"args", {{"query", {{"start", "2022-01-01"}, {"end", "2024-12-31"}}}}}}});
        ASSERT_FALSE(answers[0].is_null() || answers[1].is_null()) << "no answer after the kill";
        EXPECT_TRUE(answers[0]["ok"]["startup_error"].is_null()) << answers[0];
        const std::int64_t seen = answers[1]["ok"].value("total", std::int64_t{-1});

        EXPECT_EQ(integrity(data), "ok");
        const std::int64_t statements = count(data, "SELECT COUNT(*) FROM statement");
        const std::int64_t rows = count(data, "SELECT COUNT(*) FROM operation");
        EXPECT_TRUE((statements == 1 && rows == 3) || (statements == 2 && rows == 3 + kLongRows))
            << statements << " statements, " << rows << " operations";
        EXPECT_EQ(seen, rows);
        stored += statements == 2 ? 1 : 0;

        // Sent again, the file is stored whole, once.
        const json again = call_in(data, "import_pdf", import_args("длинная.csv", bytes));
        ASSERT_EQ(again["ok"], true) << again;
        EXPECT_EQ(count(data, "SELECT COUNT(*) FROM statement"), 2);
        EXPECT_EQ(count(data, "SELECT COUNT(*) FROM operation"), 3 + kLongRows);
        fs::remove_all(data);
    }
    std::cout << "the import wrote " << whole.writes << " times to the database; killed at "
              << kill_points(whole.writes).size() << " of them, " << stored << " stored\n";
}

TEST_F(BankFileKill, AProfileSaveKilledInItsWriteLeavesTheProfileBeforeOrTheOneSaved) {
    fs::create_directories(prepared_);
    const json before =
        call_in(prepared_, "file_profile_save", {{"profile", json::parse(records::to_json(testing::tbank_profile()))}});
    ASSERT_FALSE(before.contains("refused")) << before;
    bankfiles::Profile edited = testing::tbank_profile();
    edited.columns.description = {9, 11};
    edited.skip = {"FAILED", "ОТМЕНА"};
    const Work work = saving(edited);

    const testing::KilledRun whole = killed_work(round("whole"), work, INT_MAX);
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(whole.exit_code, 0);
    ASSERT_GT(whole.writes, 0);
    const json after = call_in(root_ / "whole", "file_profiles", json::object());
    ASSERT_EQ(after.size(), 1u);
    ASSERT_NE(after[0], before);

    // Every write of the save in turn.
    for (int nth = 1; nth <= whole.writes; ++nth) {
        SCOPED_TRACE(::testing::Message() << "killed at write " << nth << " of " << whole.writes);
        const fs::path data = round("killed" + std::to_string(nth));
        ASSERT_TRUE(killed_work(data, work, nth).killed);
        const std::vector<json> answers =
            testing::stand_answers(KORVELIN_STAND, data,
                                   {{{"id", 1}, {"cmd", "about"}, {"args", json::object()}},
                                    {{"id", 2}, {"cmd", "file_profiles"}, {"args", json::object()}}});
        ASSERT_FALSE(answers[0].is_null() || answers[1].is_null()) << "no answer after the kill";
        EXPECT_TRUE(answers[0]["ok"]["startup_error"].is_null()) << answers[0];
        const json& listed = answers[1]["ok"];
        ASSERT_EQ(listed.size(), 1u) << answers[1];
        EXPECT_TRUE(listed[0] == before || listed[0] == after[0]) << listed[0];
        EXPECT_EQ(integrity(data), "ok");
    }
}

}  // namespace
}  // namespace korvelin
