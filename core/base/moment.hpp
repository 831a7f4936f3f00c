#pragma once
// Instants in UTC to the nanosecond, as RFC 3339 texts. The written form is fixed:
// "+00:00", never "Z", and the fewest of 0, 3, 6 or 9 fraction digits that are exact,
// so the texts of one column sort as text in time order.
#include <chrono>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/result.hpp"

namespace korvelin {

using Moment = std::chrono::sys_time<std::chrono::nanoseconds>;

namespace moment {

// "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9 digits, then "Z" or a
// "±HH:MM" offset ("T" and "Z" in either case). The instant must fall in the years
// 1678 to 2261 in UTC, the whole years a Moment holds. The failure names the text:
// "не время RFC 3339: {text}".
Result<Moment> parse(std::string_view text);
// "2024-03-01T09:15:00+00:00", "2024-03-01T09:15:00.250+00:00".
std::string utc_text(Moment m);
// The calendar day of the instant in Moscow, at a fixed UTC+3 with no time-zone data:
// the broker dates every day so, and Moscow has kept that offset since 2014.
Day moscow_day(Moment m);

}  // namespace moment
}  // namespace korvelin
