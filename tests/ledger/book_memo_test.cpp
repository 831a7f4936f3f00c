// The rows a book's memo keeps by slot: a read already under way is waited for by the
// next asker of that slot, and one that fails or throws leaves the slot to the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/result.hpp"
#include "ledger/book.hpp"

namespace korvelin {
namespace {

struct Counted {
    int value = 0;
};

enum class FirstEnds { kept, failed, threw };

// The first asker's read begins and stays under way for a while (or until a second
// read of the slot runs beside it, which must not happen), then ends as `ends` says.
// Meanwhile the same slot is asked again on the test's thread.
struct TwoAskers {
    int second_reads = 0;
    bool second_read_after_first_ended = false;
    Result<std::shared_ptr<const Counted>> second = fail("не спрошено");
    Result<std::shared_ptr<const Counted>> first = fail("не спрошено");
    bool first_threw = false;
};

TwoAskers ask_twice(ledger::BookMemo& memo, FirstEnds ends) {
    TwoAskers out;
    std::promise<void> started;
    std::promise<void> second_ran;
    std::future<void> second_running = second_ran.get_future();
    std::atomic<bool> first_ended = false;
    std::thread first([&] {
        try {
            out.first = memo.read_once<Counted>("slot", [&]() -> Result<Counted> {
                started.set_value();
                // Long enough for the second asker to arrive; ended at once if its read runs.
                (void)second_running.wait_for(std::chrono::milliseconds(500));
                first_ended = true;
                if (ends == FirstEnds::failed) return fail("база: чтение не удалось");
                if (ends == FirstEnds::threw) throw std::runtime_error("нет памяти");
                return Counted{1};
            });
        } catch (const std::runtime_error&) {
            out.first_threw = true;
        }
    });
    started.get_future().wait();
    out.second = memo.read_once<Counted>("slot", [&]() -> Result<Counted> {
        ++out.second_reads;
        out.second_read_after_first_ended = first_ended;
        second_ran.set_value();
        return Counted{2};
    });
    first.join();
    return out;
}

TEST(BookMemo, AReadUnderWayIsWaitedForNotDoneAgain) {
    ledger::BookMemo memo;
    const TwoAskers asked = ask_twice(memo, FirstEnds::kept);
    ASSERT_TRUE(asked.first);
    ASSERT_TRUE(asked.second);
    EXPECT_EQ(asked.second_reads, 0);
    EXPECT_EQ(*asked.second, *asked.first);
    EXPECT_EQ((*asked.second)->value, 1);
}

TEST(BookMemo, AReadThatFailsOrThrowsLeavesTheSlotToTheNextAsker) {
    for (const FirstEnds ends : {FirstEnds::failed, FirstEnds::threw}) {
        SCOPED_TRACE(ends == FirstEnds::failed ? "failed" : "threw");
        ledger::BookMemo memo;
        const TwoAskers asked = ask_twice(memo, ends);
        if (ends == FirstEnds::failed) {
            ASSERT_FALSE(asked.first);
            EXPECT_EQ(asked.first.error(), "база: чтение не удалось");
        } else {
            EXPECT_TRUE(asked.first_threw);
        }
        // The waiting asker read the slot itself, once the first read had ended.
        ASSERT_TRUE(asked.second);
        EXPECT_EQ(asked.second_reads, 1);
        EXPECT_TRUE(asked.second_read_after_first_ended);
        EXPECT_EQ((*asked.second)->value, 2);
        // And what it read is kept.
        const auto again = memo.read_once<Counted>("slot", []() -> Result<Counted> { return fail("не читается"); });
        ASSERT_TRUE(again);
        EXPECT_EQ((*again)->value, 2);
    }
}

}  // namespace
}  // namespace korvelin
