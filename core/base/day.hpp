#pragma once
// Calendar days. Text crosses the edges as "YYYY-MM-DD"; inside, a Day is a
// std::chrono::year_month_day that is always valid.
#include <chrono>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin {

using Day = std::chrono::year_month_day;

// The textual forms the system reads. The reader is strict: the whole text must be
// the form; a failure is the reason in Russian: "такого дня нет в календаре", or what is
// wrong with the text's shape followed by the shape, as in
// "недопустимый знак, нужен вид ГГГГ-ММ-ДД" ("пусто", "не хватает знаков",
// "лишние знаки в конце", "нет числа месяца").
enum class DayForm {
    Iso,        // %Y-%m-%d
    Dotted,     // %d.%m.%Y
    Slashed,    // %d/%m/%Y
    YearMonth,  // %Y-%m (read as the first day of that month)
};

namespace day {

// The years of the days the system keeps and reads: what a command, a statement or a
// stored row names outside them is refused, so day arithmetic never nears the ends of
// the calendar type.
inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;

Result<Day> parse(std::string_view text, DayForm form);
// As parse, and the year must lie in kFirstYear..kLastYear
// ("год вне 1–9999").
Result<Day> parse_in_years(std::string_view text, DayForm form);
// "%Y-%m-%d".
std::string iso(Day d);
// "%d.%m.%Y".
std::string dotted(Day d);
// "%Y-%m".
std::string year_month(Day d);

Day from_ymd(int y, unsigned m, unsigned d);
// Days from a to b (b - a), negative when b is earlier.
long long days_between(Day a, Day b);
// A step past either end of the calendar type's years, or from a day that is not
// valid, gives a day that is not valid and sorts after (or before) every valid day:
// a loop stepping up to a valid day ends there instead of wrapping round.
Day add_days(Day d, long long n);
// 1 = Monday ... 7 = Sunday.
unsigned iso_weekday(Day d);
// Last day of the month of d.
Day month_end(Day d);
// The same day number in a month `n` months away, clamped to that month's length; past
// the ends of the calendar as add_days.
Day add_months_clamped(Day d, int n);

}  // namespace day
}  // namespace korvelin
