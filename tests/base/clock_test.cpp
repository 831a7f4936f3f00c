/*
 * Checks that the clock can be fixed to a day or to an instant, and that unfixed it follows the
 * system's local day. The fixed value outlives a test, so each test that sets one clears it at the
 * end.
 */
#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace korvelin {
namespace {

namespace ch = std::chrono;

TEST(Clock, FixedTodayAlsoFixesNow) {
    clock::set_today_for_tests(day::from_ymd(2025, 3, 5));
    EXPECT_EQ(clock::today(), day::from_ymd(2025, 3, 5));
    // Fixing a day puts both clocks at that day's midnight, each in its own time scale.
    EXPECT_EQ(clock::now_utc(), ch::sys_days{day::from_ymd(2025, 3, 5)});
    EXPECT_EQ(clock::now_local(), ch::local_days{day::from_ymd(2025, 3, 5)});
    // The checks above are EXPECTs, so a failed one still reaches this reset.
    clock::set_today_for_tests(std::nullopt);
}

TEST(Clock, FixedNowGivesItsLocalDay) {
    const ch::system_clock::time_point noon = ch::sys_days{day::from_ymd(2024, 2, 29)} + ch::hours{12};
    clock::set_now_for_tests(noon);
    EXPECT_EQ(clock::now_utc(), noon);
    const std::time_t t = ch::system_clock::to_time_t(noon);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The expected day goes through localtime_r because noon UTC on 29 February is already 1 March
    // in zones far enough east. tm_year counts from 1900 and tm_mon from 0.
    EXPECT_EQ(clock::today(), day::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    clock::set_now_for_tests(std::nullopt);
}

TEST(Clock, UnfixedTodayIsTheLocalDay) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const Day expected = day::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const Day got = clock::today();
    // Midnight may pass between the two readings.
    EXPECT_TRUE(got == expected || got == day::add_days(expected, 1));
}

}  // namespace
}  // namespace korvelin
