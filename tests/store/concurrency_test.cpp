/*
 * Opens one database file from several threads at once and checks that store::schema::open_rw
 * copes with the competition. Two tests release threads together through open_together, on an old
 * file and on a missing one, then read the result over a plain connection. The last holds an
 * exclusive lock and measures how long open_rw waits for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::query_int;

// Runs open_rw from `threads` threads released together; returns each one's error ("" for success).
std::vector<std::string> open_together(const fs::path& path, int threads) {
    // A start gate: each thread adds one and then spins until the count reaches the number of
    // threads, so that the calls to open_rw overlap.
    std::atomic<int> ready{0};
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < threads; ++i) {
        // std::launch::async is required. A deferred task would run only inside get(), and the
        // first would spin forever waiting for the others. The lambda uses locals by reference,
        // which holds because get() below waits for every thread before the function returns.
        results.push_back(std::async(std::launch::async, [&] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            auto db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
            return db.ok() ? std::string() : db.error();
        }));
    }
    std::vector<std::string> errors;
    for (auto& r : results) errors.push_back(r.get());
    return errors;
}

TEST(StoreConcurrency, ThreadsMigratingOneFileApplyEachStepOnce) {
    // A race may not show in a single run, so it is repeated, each time on a fresh file.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        testing::TempDir dir;
        fs::path path = dir / "korvelin.db";
        // From version 0 both threads find every migration step still to do.
        testing::make_db_at_version(path, 0);

        for (const std::string& error : open_together(path, 2)) EXPECT_EQ(error, "");

        auto db = testing::open_plain(path);
        EXPECT_EQ(query_int(db, "PRAGMA user_version"), static_cast<std::int64_t>(store::schema::kSchemaVersion));
        // A step applied twice would have failed (a column added twice) or seeded twice.
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category"), 35);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category_rule"), 32);
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM party"), 1);
    }
}

TEST(StoreConcurrency, ThreadsCreatingOneNewFileAgree) {
    testing::TempDir dir;
    // The data directory does not exist yet either, so the threads also compete to create it.
    fs::path path = dir / "data" / "korvelin.db";
    for (const std::string& error : open_together(path, 4)) EXPECT_EQ(error, "");
    auto db = testing::open_plain(path);
    EXPECT_EQ(query_int(db, "PRAGMA user_version"), static_cast<std::int64_t>(store::schema::kSchemaVersion));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM category"), 35);
}

TEST(StoreConcurrency, HeldWriteLockDelaysOpenWithoutFailingIt) {
    using clock = std::chrono::steady_clock;
    testing::TempDir dir;
    fs::path path = dir / "korvelin.db";
    // An older version, so open_rw has to write and cannot finish while the lock is held.
    testing::make_db_at_version(path, 13);

    std::promise<void> locked;
    std::thread holder([&] {
        auto db = testing::open_plain(path);
        testing::exec_sql(db, "BEGIN EXCLUSIVE");
        // Signalled only once the lock is taken; otherwise open_rw might get in first and wait for
        // nothing.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        testing::exec_sql(db, "COMMIT");
    });
    locked.get_future().wait();
    auto start = clock::now();
    auto db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
    auto waited = clock::now() - start;
    // Joined before the assertion, because leaving the test with a joinable thread would terminate
    // the program.
    holder.join();

    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(*store::schema::version(*db), store::schema::kSchemaVersion);
    // The clock starts slightly after the lock is taken, so the limit is 500 ms under the
    // two-second hold.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace korvelin
