#pragma once
// The one seam through which the system learns today and now. Tests fix it.
#include <chrono>
#include <optional>

#include "base/day.hpp"

namespace korvelin::clock {

// Today as the local calendar day (localtime_r), unless a test fixed it.
Day today();
// Now in UTC, unless a test fixed it.
std::chrono::system_clock::time_point now_utc();
// Now as local wall-clock time, unless a test fixed it (used for names such as
// backup files).
std::chrono::local_seconds now_local();

// Test seam: fixes today (and with it now: midnight of that day, local and UTC).
void set_today_for_tests(std::optional<Day> day);
void set_now_for_tests(std::optional<std::chrono::system_clock::time_point> now);

}  // namespace korvelin::clock
