// The cached book: built once and reused, emptied by writes, and closed for good once a
// command failed inside its lock.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

class AppState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store::schema::open_rw(store::db_path())); }

    // A reading command's use of the book: it checks the connection is a live one.
    Result<int> read(state::AppState& state) {
        return state.with_book([](store::Connection& db, const ledger::Book&) -> Result<int> {
            KRV_CHECK(db.exec("SELECT 1"));
            return 7;
        });
    }

    testing::TempDir data_;
    testing::ScopedEnv env_{"KORVELIN_DATA", data_.path().c_str()};
    state::AppState state_;
};

TEST_F(AppState, BuildsTheBookOnceAndReusesIt) {
    EXPECT_FALSE(state_.cached());
    ASSERT_EQ(*read(state_), 7);
    ASSERT_EQ(*read(state_), 7);
    EXPECT_EQ(state_.book_loads(), 1);
    EXPECT_TRUE(state_.cached());

    state_.drop_book();
    EXPECT_FALSE(state_.cached());
    ASSERT_EQ(*read(state_), 7);
    EXPECT_EQ(state_.book_loads(), 2);
}

TEST_F(AppState, ClosureFailureIsTheAnswerAndTheBookStays) {
    Result<int> failed = state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> {
        return fail("не дата \"2024-13-01\"");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "не дата \"2024-13-01\"");
    EXPECT_TRUE(state_.cached());
    ASSERT_TRUE(read(state_));
    EXPECT_EQ(state_.book_loads(), 1);
}

TEST(AppStateNoDatabase, FailsWithTheOpenErrorAndLeavesTheCacheEmpty) {
    testing::TempDir data;
    testing::ScopedEnv env("KORVELIN_DATA", data.path().c_str());
    state::AppState state;
    Result<int> answer = state.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 1; });
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("база не создана")) << answer.error();
    EXPECT_FALSE(state.cached());
    EXPECT_EQ(state.book_loads(), 0);
    EXPECT_FALSE(state.broken());
}

TEST_F(AppState, AThrowInsideTheLockBreaksItForGood) {
    ASSERT_TRUE(read(state_));
    EXPECT_THROW(state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> {
        throw std::runtime_error("сбой внутри");
    }),
                 std::runtime_error);
    EXPECT_TRUE(state_.broken());
    for (int i = 0; i < 2; ++i) {
        Result<int> answer = read(state_);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "книга операций недоступна");
    }
    // A write after that changes nothing in the broken cache.
    state_.drop_book();
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);
}

TEST_F(AppState, ThreadsReadAndDropTogether) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (t % 4 == 0 && i % 5 == 0) state_.drop_book();
                if (!read(state_)) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Two drops by each of two threads allow at most one build after each, plus the first.
    EXPECT_LE(state_.book_loads(), 1 + 2 * 4);
    EXPECT_GE(state_.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
