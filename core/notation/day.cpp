#include "notation/day.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

namespace korvelin::notation {

namespace {

bool digit_at(std::string_view text, std::size_t i) { return text[i] >= '0' && text[i] <= '9'; }

int number_at(std::string_view text, std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

// Stored days are read by the thousand: a text of exactly "DDDD-DD-DD" naming a real
// day of years 1..9999 is read straight; anything else goes the general way, which
// answers the same for these and words the failures.
std::optional<Day> plain_iso_day(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    constexpr std::array<std::size_t, 8> kDigits = {0, 1, 2, 3, 5, 6, 8, 9};
    for (std::size_t i : kDigits)
        if (!digit_at(text, i)) return std::nullopt;
    const int year = number_at(text, 0, 4);
    const int month = number_at(text, 5, 2);
    const int day_of_month = number_at(text, 8, 2);
    if (year < day::kFirstYear || year > day::kLastYear || month < 1 || month > 12 || day_of_month < 1 ||
        day_of_month > 31)
        return std::nullopt;
    const Day d = day::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day_of_month));
    if (!d.ok()) return std::nullopt;
    return d;
}

}  // namespace

std::string day_text(Day d) { return day::iso(d); }

Result<Day> parse_day(std::string_view text) {
    if (auto plain = plain_iso_day(text)) return *plain;
    auto d = day::parse_in_years(text, DayForm::Iso);
    if (!d) return fail(text.empty() ? "не дата: " + d.error() : ::fmt::format("не дата {}: {}", text, d.error()));
    return *d;
}

}  // namespace korvelin::notation
