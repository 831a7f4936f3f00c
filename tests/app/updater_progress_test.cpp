// The download's progress events: one per whole per cent with a known size, one per
// 256 KiB without, never two for the same step.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/update.hpp"

namespace korvelin {
namespace {

using records::UpdateProgress;

// The events a download of `size` bytes in pieces of `piece` bytes gives.
std::vector<UpdateProgress> events_of(std::uint64_t size, std::uint64_t piece, std::optional<std::uint64_t> total) {
    commands::ProgressState state;
    std::vector<UpdateProgress> events;
    for (std::uint64_t sent = 0; sent < size; sent += piece) {
        const std::size_t length = static_cast<std::size_t>(std::min(piece, size - sent));
        if (auto event = commands::progress_after_piece(state, length, total)) events.push_back(*event);
    }
    return events;
}

TEST(UpdaterProgress, KnownSizeGivesOneEventPerWholePercent) {
    const std::vector<UpdateProgress> events = events_of(1'000'000, 65'536, 1'000'000);
    std::vector<std::uint64_t> percents;
    for (const UpdateProgress& event : events) {
        percents.push_back(event.downloaded * 100 / 1'000'000);
        EXPECT_EQ(event.total, std::optional<std::uint64_t>(1'000'000));
    }
    EXPECT_EQ(percents, (std::vector<std::uint64_t>{6, 13, 19, 26, 32, 39, 45, 52, 58, 65, 72, 78, 85, 91, 98, 100}));
    EXPECT_EQ(events.back().downloaded, 1'000'000u);
}

TEST(UpdaterProgress, UnknownOrZeroSizeGivesOneEventPer256KiB) {
    for (const std::optional<std::uint64_t> total : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0)}) {
        const std::vector<UpdateProgress> events = events_of(1'000'000, 65'536, total);
        std::vector<std::uint64_t> downloaded;
        for (const UpdateProgress& event : events) {
            downloaded.push_back(event.downloaded);
            EXPECT_EQ(event.total, total);
        }
        EXPECT_EQ(downloaded, (std::vector<std::uint64_t>{65'536, 262'144, 524'288, 786'432}))
            << (total ? "total 0" : "no total");
    }
}

TEST(UpdaterProgress, StepsOfTheRule) {
    struct Case {
        std::uint64_t received;
        std::optional<std::uint64_t> total;
        std::uint64_t step;
    };
    const Case cases[] = {
        {0, 100, 0},           {99, 100, 99},         {100, 100, 100},
        {1, 3, 33},            {262'143, {}, 0},      {262'144, {}, 1},
        {262'144, 0, 1},       {1ull << 40, 1ull << 41, 50},  // no overflow of received × 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(commands::progress_step(c.received, c.total), c.step) << c.received;
}

TEST(UpdaterProgress, SmallPiecesWithinOnePercentGiveOneEvent) {
    // 999 single bytes of a 100 000-byte package stay below 1 %: only the first is news.
    commands::ProgressState state;
    int events = 0;
    for (int i = 0; i < 999; ++i)
        if (commands::progress_after_piece(state, 1, 100'000)) ++events;
    EXPECT_EQ(events, 1);
}

}  // namespace
}  // namespace korvelin
