/*
 * Builds dates and instants for tests from plain numbers or text, with the month helpers going
 * through the same checked builder.
 */
#include "support/days.hpp"

#include <stdexcept>
#include <string>

#include "support/must.hpp"

namespace korvelin::testing {

Day ymd(int year, unsigned month, unsigned day) {
    const Day built = day::from_ymd(year, month, day);
    // Reached by a date such as 2024-02-30, which the day type can hold but reports as not ok.
    if (!built.ok()) {
        throw std::runtime_error("нет такого дня: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                                 std::to_string(day));
    }
    return built;
}

Day iso_day(std::string_view text) { return must(day::parse(text, DayForm::Iso)); }

Day january(unsigned day) { return ymd(2024, 1, day); }

Day march(unsigned day) { return ymd(2024, 3, day); }

Moment utc_moment(Day day, int hour, int minute, int second, std::int64_t nanos) {
    namespace ch = std::chrono;
    // The parts are added as durations without a range check, so hour 24 gives the next midnight.
    return ch::time_point_cast<ch::nanoseconds>(ch::sys_days{day} + ch::hours{hour} + ch::minutes{minute} +
                                                ch::seconds{second}) +
           ch::nanoseconds{nanos};
}

}  // namespace korvelin::testing
