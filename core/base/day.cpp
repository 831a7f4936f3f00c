/*
 * Reads, prints and steps calendar days. Reading is table-driven: form_of lists the fields and
 * separators of a form, read_day consumes the text item by item, and parse adds the expected shape
 * to the reasons that concern shape. Day steps go through a serial day count and month steps
 * through a count of whole months, both range-checked before the result is narrowed to the
 * calendar type. Steps that leave the calendar end in one of two invalid sentinel days that still
 * compare in the right order.
 */
#include "base/day.hpp"

#include <fmt/format.h>

#include <limits>
#include <optional>

namespace korvelin {
namespace ch = std::chrono;

namespace {

// Why a text is no day, in the user's words. Where the text's shape is wrong, the reason
// ends with the shape it must have.
constexpr const char* kOutOfRange = "такого дня нет в календаре";
constexpr const char* kEmpty = "пусто";
constexpr const char* kInvalid = "недопустимый знак";
constexpr const char* kTooShort = "не хватает знаков";
constexpr const char* kTooLong = "лишние знаки в конце";
constexpr const char* kNotEnough = "нет числа месяца";

// The shape a form's text has, as the user writes it.
std::string_view shape_of(DayForm form) {
    switch (form) {
        case DayForm::Iso: return "ГГГГ-ММ-ДД";
        case DayForm::Dotted: return "ДД.ММ.ГГГГ";
        case DayForm::Slashed: return "ДД/ММ/ГГГГ";
        case DayForm::YearMonth: return "ГГГГ-ММ";
    }
    return {};
}

enum class Field { Year, Month, Day };

// One item of a form: a numeric field, or a literal character.
struct Item {
    // Empty for a literal; an empty field with literal 0 is padding, which read_day skips.
    std::optional<Field> field;
    char literal = 0;
};

struct Form {
    // Five slots hold three fields and two separators; the year-month form pads the last two.
    Item items[5];
    bool needs_day;
};

constexpr Item F(Field f) { return Item{f, 0}; }
constexpr Item L(char c) { return Item{std::nullopt, c}; }

Form form_of(DayForm form) {
    switch (form) {
        case DayForm::Iso: return {{F(Field::Year), L('-'), F(Field::Month), L('-'), F(Field::Day)}, true};
        case DayForm::Dotted: return {{F(Field::Day), L('.'), F(Field::Month), L('.'), F(Field::Year)}, true};
        case DayForm::Slashed: return {{F(Field::Day), L('/'), F(Field::Month), L('/'), F(Field::Year)}, true};
        case DayForm::YearMonth: return {{F(Field::Year), L('-'), F(Field::Month), L(0), L(0)}, false};
    }
    // A value outside the enum gets no items yet needs a day, so read_day fails on whatever text
    // it is given.
    return {{}, true};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads min..max digits at the front of `s`; an overflow is out of range.
Result<long long> read_number(std::string_view& s, std::size_t max_digits) {
    // At least one digit is required. Reading stops at max_digits and leaves the rest in `s` for
    // the next item to reject: in "2024-123-01" the month takes 12, and the 3 then fails against
    // '-'.
    if (s.empty()) return fail(kTooShort);
    if (!is_digit(s.front())) return fail(kInvalid);
    long long v = 0;
    std::size_t n = 0;
    while (n < s.size() && n < max_digits && is_digit(s[n])) {
        // Checked before multiplying: below this bound v * 10 + 9 still fits, whatever the next
        // digit is.
        if (v > (std::numeric_limits<long long>::max() - 9) / 10) return fail(kOutOfRange);
        v = v * 10 + (s[n] - '0');
        ++n;
    }
    s.remove_prefix(n);
    return v;
}

// A year: 1 to 4 digits, or an explicit sign and any number of digits.
Result<long long> read_year(std::string_view& s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        const bool negative = s.front() == '-';
        s.remove_prefix(1);
        KRV_TRY(long long v, read_number(s, std::numeric_limits<std::size_t>::max()));
        // v is never negative here, so negating it cannot overflow.
        return negative ? -v : v;
    }
    // With no sign, a fifth digit stays in the text: "20240-01-01" reads 2024, then finds 0 where
    // '-' must stand.
    return read_number(s, 4);
}

constexpr const char* kOutsideYears = "год вне 1–9999";
static_assert(day::kFirstYear == 1 && day::kLastYear == 9999, "kOutsideYears names the range");

// What a step past the calendar type's ends gives: not valid, and sorting after (or
// before) every valid day.
constexpr Day kAfterLast{ch::year::max(), ch::month{13}, ch::day{1}};
// Days compare by year, then month, then day, so month 0 of the smallest year sorts before its 1
// January, as month 13 of the largest sorts after its 31 December.
constexpr Day kBeforeFirst{ch::year::min(), ch::month{0}, ch::day{1}};

Day off_the_calendar(long long direction) {
    return direction > 0 ? kAfterLast : kBeforeFirst;
}

std::string year_text(Day d) {
    const int y = static_cast<int>(d.year());
    if (y >= 0 && y <= 9999) return ::fmt::format("{:04}", y);
    // The width of 5 includes the sign: 12345 gives "+12345" and -44 gives "-0044". The sign is
    // what lets read_year accept more than four digits when the text is read back.
    return ::fmt::format("{:+05}", y);
}

}  // namespace

namespace day {

// The reader itself; its reasons about the shape are completed by `parse`.
static Result<Day> read_day(std::string_view text, DayForm which) {
    const Form form = form_of(which);
    std::string_view s = text;
    // The day starts at 1, so a form without a day yields the first of the month.
    long long y = 0, m = 0, d = 1;
    bool have_day = false;
    for (const Item& item : form.items) {
        if (!item.field) {
            if (item.literal == 0) continue;
            if (s.empty()) return fail(kTooShort);
            if (s.front() != item.literal) return fail(kInvalid);
            s.remove_prefix(1);
            continue;
        }
        switch (*item.field) {
            case Field::Year: {
                KRV_TRY(y, read_year(s));
                // Must come before the year is built below: ch::year holds a short, and a larger
                // number would not survive the narrowing.
                if (y < static_cast<int>(ch::year::min()) || y > static_cast<int>(ch::year::max())) return fail(kOutOfRange);
                break;
            }
            case Field::Month: {
                KRV_TRY(m, read_number(s, 2));
                if (m < 1 || m > 12) return fail(kOutOfRange);
                break;
            }
            case Field::Day: {
                KRV_TRY(d, read_number(s, 2));
                if (d < 1 || d > 31) return fail(kOutOfRange);
                have_day = true;
                break;
            }
        }
    }
    if (!s.empty()) return fail(kTooLong);
    if (form.needs_day && !have_day) return fail(kNotEnough);
    const Day out{ch::year{static_cast<int>(y)}, ch::month{static_cast<unsigned>(m)}, ch::day{static_cast<unsigned>(d)}};
    // The field checks allow day 31 in every month; this catches the rest, such as 2023-02-30.
    if (!out.ok()) return fail(kOutOfRange);
    return out;
}

Result<Day> parse(std::string_view text, DayForm form) {
    if (text.empty()) return fail(::fmt::format("{}, нужен вид {}", kEmpty, shape_of(form)));
    Result<Day> read = read_day(text, form);
    // An impossible date has the right shape, so its reason goes back without the shape hint. The
    // comparison is by text, so read_day must keep returning exactly kOutOfRange for it.
    if (read || read.error() == std::string_view(kOutOfRange)) return read;
    return fail(::fmt::format("{}, нужен вид {}", read.error(), shape_of(form)));
}

Result<Day> parse_in_years(std::string_view text, DayForm form) {
    // Shape and calendar errors come first; the year range is tested only on a day that parsed.
    KRV_TRY(const Day d, parse(text, form));
    const int year = static_cast<int>(d.year());
    if (year < kFirstYear || year > kLastYear) return fail(kOutsideYears);
    return d;
}

std::string iso(Day d) {
    const int y = static_cast<int>(d.year());
    const auto m = static_cast<unsigned>(d.month());
    const auto dd = static_cast<unsigned>(d.day());
    // Written by hand: every stored day and every answer's day passes here, and the
    // general formatting costs several times the ten characters.
    if (y >= 0 && y <= 9999 && m <= 99 && dd <= 99) {
        // Keeps only the last digit of v, so dividing by 1000, 100 and 10 picks out the places:
        // 987 gives 0, 9, 8, 7.
        const auto digit = [](unsigned v) { return static_cast<char>('0' + v % 10); };
        const auto year = static_cast<unsigned>(y);
        return std::string{digit(year / 1000), digit(year / 100), digit(year / 10), digit(year), '-',
                           digit(m / 10),      digit(m),          '-',             digit(dd / 10), digit(dd)};
    }
    return ::fmt::format("{}-{:02}-{:02}", year_text(d), m, dd);
}

std::string dotted(Day d) {
    return ::fmt::format("{:02}.{:02}.{}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()), year_text(d));
}

std::string year_month(Day d) { return ::fmt::format("{}-{:02}", year_text(d), static_cast<unsigned>(d.month())); }

// Checks nothing: from_ymd(2023, 2, 30) returns a Day whose ok() is false.
Day from_ymd(int y, unsigned m, unsigned d) { return Day{ch::year{y}, ch::month{m}, ch::day{d}}; }

long long days_between(Day a, Day b) { return (ch::sys_days{b} - ch::sys_days{a}).count(); }

Day add_days(Day d, long long n) {
    // Comes before the validity test because a zero step has no direction to pick a sentinel by;
    // even an invalid day is returned unchanged.
    if (n == 0) return d;
    // A sentinel stepped further the same way stays where it is, which is what ends a stepping
    // loop.
    if (!d.ok()) return off_the_calendar(n);
    constexpr long long first = ch::sys_days{Day{ch::year::min(), ch::January, ch::day{1}}}.time_since_epoch().count();
    constexpr long long last = ch::sys_days{Day{ch::year::max(), ch::December, ch::day{31}}}.time_since_epoch().count();
    const long long from = ch::sys_days{d}.time_since_epoch().count();
    // Compares n with the room left instead of testing from + n, which could overflow for a huge
    // n. Two days before the last day the room is 2, so n = 3 leaves the calendar.
    if (n > last - from || n < first - from) return off_the_calendar(n);
    return Day{ch::sys_days{ch::days{from + n}}};
}

unsigned iso_weekday(Day d) { return ch::weekday{ch::sys_days{d}}.iso_encoding(); }

// The length follows the year as well: any day of February 2024 gives the 29th, of February 2023
// the 28th.
Day month_end(Day d) { return Day{ch::year_month_day_last{d.year(), ch::month_day_last{d.month()}}}; }

Day add_months_clamped(Day d, int n) {
    if (n == 0) return d;
    if (!d.ok()) return off_the_calendar(n);
    // In whole months from year 0, so that no step wraps the calendar's short year.
    const long long months = static_cast<long long>(static_cast<int>(d.year())) * 12 +
                             (static_cast<unsigned>(d.month()) - 1) + n;
    // Rounds toward minus infinity, since plain division would round negative counts toward zero.
    // For months = -1 the year is -12 / 12 = -1 and the month below is -1 + 12 + 1 = 12, December
    // of year -1.
    const long long year = months >= 0 ? months / 12 : (months - 11) / 12;
    if (year > static_cast<int>(ch::year::max()) || year < static_cast<int>(ch::year::min())) return off_the_calendar(n);
    const ch::year_month ym{ch::year{static_cast<int>(year)}, ch::month{static_cast<unsigned>(months - year * 12 + 1)}};
    const Day last{ch::year_month_day_last{ym.year(), ch::month_day_last{ym.month()}}};
    // 2023-01-31 plus one month counts 24277 months, which is February 2023, and its day 31 is cut
    // to 28. The cut is not undone by later steps: one more month gives 28 March, while a single
    // step of two gives 31 March.
    return Day{ym.year(), ym.month(), std::min(d.day(), last.day())};
}

}  // namespace day
}  // namespace korvelin
