#pragma once
// Calendar days written in tests. A day that does not exist is a typo in the test,
// never its subject: the builders throw on it.
#include <cstdint>
#include <string_view>

#include "base/day.hpp"
#include "base/moment.hpp"

namespace korvelin::testing {

Day ymd(int year, unsigned month, unsigned day);

// "YYYY-MM-DD", read as the program reads it.
Day iso_day(std::string_view text);

// Most fixtures live in early 2024: 2024-01-`day` and 2024-03-`day`.
Day january(unsigned day);
Day march(unsigned day);

// The instant at that time of `day` in UTC.
Moment utc_moment(Day day, int hour, int minute, int second, std::int64_t nanos = 0);

}  // namespace korvelin::testing
