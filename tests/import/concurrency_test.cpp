/*
 * Races several threads through the import of statements into one database and inbox, then checks
 * from the main thread what the database and the folders hold. Each round builds a new fixture and
 * one database connection per thread, while the fixture's registry and effects are shared by all
 * of them. The threads hand back error text instead of asserting, so the checks run only after
 * every import has ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.hpp"
#include "fmt/format.h"
#include "import/pipeline.hpp"
#include "store/paths.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_values.hpp"
#include "support/write_key.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using statement::ParsedOperation;
using statement::Statement;
using testing::operation;
using testing::statement;

// Runs `work(i)` on `count` threads released together; returns each one's error ("" for success).
template <class Work>
std::vector<std::string> run_together(int count, Work work) {
    // Declared before the futures on purpose: the threads hold it by reference, and a future from
    // std::async waits for its thread when destroyed, so the counter outlives them even on an
    // early exit.
    std::atomic<int> ready{0};
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < count; ++i) {
        // The async policy is required. A deferred task would run only inside get(), one at a
        // time, and the first would spin forever waiting for the others to be counted.
        results.push_back(std::async(std::launch::async, [&, i] {
            ready.fetch_add(1);
            while (ready.load() < count) std::this_thread::yield();
            return work(i);
        }));
    }
    std::vector<std::string> errors;
    // get() waits for each thread and rethrows what it threw; results keep the order of i, not of
    // finishing.
    for (auto& r : results) errors.push_back(r.get());
    return errors;
}

// Every statement lists the same rows for a day: three a day, or only the first
// when the statement was made on that day and holds it partially.
Statement window(unsigned from, unsigned to, unsigned created) {
    std::vector<ParsedOperation> ops;
    for (unsigned d = from; d <= to; ++d) {
        // With from 1, to 7 and created 7, days 1 to 6 get three rows and day 7 one: 19 rows.
        const unsigned rows = d == created ? 1 : 3;
        for (unsigned n = 1; n <= rows; ++n) {
            // The amount depends only on day and row (day 3, row 2 is -302), so overlapping
            // windows produce identical rows for a shared day, yet no two rows of a day are alike.
            ops.push_back(operation(d, -static_cast<std::int64_t>(100 * d + n), ::fmt::format("Покупка {}-{}", d, n)));
        }
    }
    return statement(from, to, created, std::move(ops));
}

std::vector<store::Connection> connections(const store::DataFolder& folder, int count) {
    std::vector<store::Connection> out;
    for (int i = 0; i < count; ++i)
        out.push_back(*store::schema::open_rw(folder.database, files::real_writer(), testing::write_key()));
    return out;
}

TEST(ImportConcurrency, OverlappingStatementsOfOneContractStoreEachRowOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testing::PipelineFixture f;
        auto dbs = connections(f.folder, kThreads);
        std::vector<fs::path> files;
        std::vector<Statement> statements;
        for (int i = 0; i < kThreads; ++i) {
            const unsigned from = 1 + 2 * static_cast<unsigned>(i);
            // Every other statement is made on its last day, which it holds partially.
            const unsigned to = from + 6;
            // Thread 0 covers days 1 to 7 made on day 7, thread 1 days 3 to 9 made on day 10. A
            // partial last day such as 7 is thus held in full by the next window, and the last
            // thread's window, 15 to 21, is complete.
            statements.push_back(window(from, to, i % 2 == 0 ? to : to + 1));
            files.push_back(f.inbox_file(::fmt::format("{}.pdf", i), ::fmt::format("statement {}", i)));
        }

        const auto errors = run_together(kThreads, [&](int i) {
            auto outcome = import_parsed_statement(files[i], statements[i], f.registry, dbs[i], f.effects);
            return outcome ? std::string() : outcome.error();
        });
        for (const std::string& error : errors) EXPECT_EQ(error, "");

        EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM (SELECT 1 FROM operation "
                                           "GROUP BY book_date, fp HAVING COUNT(*) > 1)"),
                  0);
        // Days 1 .. 21 are each held in full by some statement.
        EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM operation"), 21 * 3);
        EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM statement"), kThreads);
        for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file));
    }
}

TEST(ImportConcurrency, TwoFilesAimedAtOneFilingPathBothSurvive) {
    // Both files are imported with this same parsed statement, so only their names and bytes
    // differ.
    const Statement week = statement(1, 5, 6, {operation(1, 3'000'000, "Зарплата"), operation(3, -114'050, "Кафе")});
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        testing::PipelineFixture f;
        auto dbs = connections(f.folder, 2);
        const std::string bytes[] = {"one " + std::to_string(round), "two " + std::to_string(round)};
        const fs::path files[] = {f.inbox_file("a.pdf", bytes[0]), f.inbox_file("b.pdf", bytes[1])};

        const auto errors = run_together(2, [&](int i) {
            auto outcome = import_parsed_statement(files[i], week, f.registry, dbs[i], f.effects);
            return outcome ? std::string() : outcome.error();
        });
        for (const std::string& error : errors) EXPECT_EQ(error, "");

        // Each statement row points at a file holding exactly its bytes.
        auto rows = store::query_rows<std::string, std::string>(f.db, "SELECT file_sha256, file_path FROM statement");
        ASSERT_TRUE(rows) << rows.error();
        ASSERT_EQ(rows->size(), 2u);
        for (const auto& [sha, path] : *rows) EXPECT_EQ(*sha256::hex_of_file((f.dir.path() / path).string()), sha) << path;
        EXPECT_NE(std::get<1>((*rows)[0]), std::get<1>((*rows)[1]));
        // Exactly two entries also rules out a leftover temporary or duplicate file beside the
        // filed ones.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.filed("")), fs::directory_iterator()), 2);
        EXPECT_TRUE(fs::is_empty(f.folder.inbox));
    }
}

}  // namespace
}  // namespace korvelin::import
