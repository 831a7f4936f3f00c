/*
 * Kills a child process at a random moment of one import and checks that the database then holds
 * the whole statement or none of it, and that the original file survives in the inbox or in its
 * filed place. A first, undisturbed import measures how long the work takes, and this sets the
 * range of the random delays. Each of the 50 rounds works in its own data folder with a copy of
 * one template database, so no round sees what an earlier kill left.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "import/pipeline.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/run_program.hpp"
#include "support/stand_answers.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using statement::ParsedOperation;
using statement::Statement;

constexpr int kRows = 4000;
// The inbox file needs no real PDF content, because the import is handed an already parsed
// statement; the test only compares these bytes afterwards.
constexpr const char* kFileBytes = "statement original";

Statement big_statement() {
    std::vector<ParsedOperation> ops;
    for (int i = 0; i < kRows; ++i) {
        // Days cycle through 1 to 28 while amounts and descriptions keep changing, so no two rows
        // are alike: i = 28 is day 1 again, but with -1028 kopecks and its own number in the text.
        ops.push_back(testing::operation(1 + static_cast<unsigned>(i % 28), -(1000 + i), ::fmt::format("Покупка {}", i)));
    }
    return testing::statement(1, 28, 29, std::move(ops));
}

// One import in a data folder whose database is a copy of `db_template`.
Status import_once(const fs::path& data, const Statement& statement, const registry::Registry& registry) {
    const import::Effects effects = testing::import_effects(data);
    // The connection is opened here, in the forked child, because an SQLite connection must not be
    // carried across a fork.
    KRV_TRY(store::Connection db,
            store::schema::open_rw(effects.data.database, files::real_writer(), testing::write_key()));
    KRV_CHECK(import_parsed_statement(effects.data.inbox / "выписка.pdf", statement, registry, db, effects));
    return {};
}

// The program started on `data` after a kill answers without a start-up error, and
// March's feed holds what the database holds: `rows` or, when the stand gave no
// answer, -1.
std::int64_t rows_seen_after_start(const fs::path& data) {
    using nlohmann::json;
    const std::vector<json> answers = testing::stand_answers(
        KORVELIN_STAND, data,
        {{{"id", 1}, {"cmd", "about"}, {"args", json::object()}},
         {{"id", 2}, {"cmd", "operations"}, {"args", {{"query", {{"start", "2024-03-01"}, {"end", "2024-03-31"}}}}}}});
    // The failure is recorded without ending the round, so the caller still examines the database;
    // -1 can never equal a row count, so that comparison fails too.
    if (answers[0].is_null() || answers[1].is_null()) {
        ADD_FAILURE() << "no answer from the program started after the kill";
        return -1;
    }
    EXPECT_TRUE(answers[0]["ok"]["startup_error"].is_null()) << answers[0];
    EXPECT_TRUE(answers[1].contains("ok")) << answers[1];
    return answers[1].contains("ok") ? answers[1]["ok"].value("total", std::int64_t{-1}) : -1;
}

void prepare(const fs::path& data, const fs::path& db_template) {
    fs::create_directories(data / "data");
    // copy_file throws when the target exists, so each call needs a fresh `data` folder.
    fs::copy_file(db_template, data / "data" / "korvelin.db");
    fs::create_directories(data / "statement" / "inbox");
    testing::write_file(data / "statement" / "inbox" / "выписка.pdf", kFileBytes);
}

TEST(ImportCrash, KilledImportLeavesWholeStatementOrNoneAndTheOriginal) {
    testing::TempDir root;
    const fs::path db_template = root / "template.db";
    // Opening creates the template; the connection is a temporary that closes with this statement,
    // before any copy or fork.
    ASSERT_TRUE(store::schema::open_rw(db_template, files::real_writer(), testing::write_key()));
    const Statement statement = big_statement();
    const registry::Registry registry = testing::card_registry();

    // How long one whole import takes in a child here: kills land anywhere within it.
    const fs::path timed = root / "timed";
    prepare(timed, db_template);
    const auto started = std::chrono::steady_clock::now();
    const pid_t timed_child = ::fork();
    ASSERT_GE(timed_child, 0);
    // The child has to leave through _exit: returning would run the rest of the test a second time
    // in the child.
    if (timed_child == 0) ::_exit(import_once(timed, statement, registry) ? 0 : 1);
    int timed_status = 0;
    ASSERT_EQ(::waitpid(timed_child, &timed_status, 0), timed_child);
    ASSERT_TRUE(WIFEXITED(timed_status) && WEXITSTATUS(timed_status) == 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 rng(20240301);
    // Delays reach a fifth past the measured time, so late kills are possible too: a span of 50000
    // µs gives 0 to 60000. Multiplying before dividing matters, as 6 / 5 alone is 1 in integers.
    std::uniform_int_distribution<long long> delay(0, span.count() * 6 / 5);
    int whole = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const fs::path data = root / ::fmt::format("round{}", round);
        prepare(data, db_template);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(import_once(data, statement, registry) ? 0 : 1);
        }
        // Killing a child that has already finished does no harm: its process id stays reserved
        // until waitpid collects it.
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only a child that finished before the signal has an exit code, and then the import must
        // have succeeded.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }

        // The program starts first: a journal the kill left hot must not keep it from its books.
        const std::int64_t seen = rows_seen_after_start(data);
        auto db = testing::open_plain(data / "data" / "korvelin.db");
        EXPECT_EQ(testing::query_text(db, "PRAGMA integrity_check"), "ok");
        const auto statements = testing::query_int(db, "SELECT COUNT(*) FROM statement");
        const auto rows = testing::query_int(db, "SELECT COUNT(*) FROM operation");
        ASSERT_TRUE((statements == 0 && rows == 0) || (statements == 1 && rows == kRows))
            << statements << " statements, " << rows << " rows";
        EXPECT_EQ(seen, rows);
        whole += static_cast<int>(statements);

        const fs::path inbox = data / "statement" / "inbox" / "выписка.pdf";
        const fs::path filed = data / "statement" / testing::kCardFolder / "2024-03-01_2024-03-28.pdf";
        const bool in_inbox = fs::exists(inbox);
        // Both places may hold the file after a kill, but at least one must, and each copy found
        // has to be complete.
        EXPECT_TRUE(in_inbox || fs::exists(filed));
        if (in_inbox) {
            EXPECT_EQ(testing::file_bytes(inbox), kFileBytes);
        }
        if (fs::exists(filed)) {
            EXPECT_EQ(testing::file_bytes(filed), kFileBytes);
        }
        // Nothing stored: the file has not moved yet.
        if (statements == 0) {
            EXPECT_TRUE(in_inbox);
        }
    }
    // Some kills landed before the commit (how many after it depends on the machine's load).
    EXPECT_LT(whole, 50);
    std::cout << "stored by " << whole << " of 50 killed imports\n";
}

}  // namespace
}  // namespace korvelin::import
