/*
 * Days are written as ISO text and read back from that form alone, a refusal quoting the text.
 */
#include "fmt/day.hpp"

#include <fmt/format.h>

namespace korvelin::fmt {

std::string day_text(Day d) { return day::iso(d); }

Result<Day> parse_day(std::string_view text) {
    auto d = day::parse_in_years(text, DayForm::Iso);
    if (!d) return fail(::fmt::format("не дата {}: {}", text, d.error()));
    return *d;
}

}  // namespace korvelin::fmt
