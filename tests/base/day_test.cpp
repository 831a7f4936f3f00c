/*
 * Pins how days are read, written and counted. Reading has two levels: day::parse takes a form and
 * fails with a bare reason, while notation::parse_day takes ISO text and puts "не дата", the text
 * and a colon before that reason. Writing is checked against fixed texts and by reading the result
 * back. The remaining tests cover day arithmetic, weekdays and month steps, mostly around leap
 * years and the ends of months and years.
 */
#include "base/day.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "notation/day.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using testing::ymd;

// 2025 is not a leap year, so the text has the right shape and fails on the calendar alone. The
// message must quote the text as given, then the reason.
TEST(DayText, ParseDayRefusesMissingDayWithTextAndReason) {
    auto r = notation::parse_day("2025-02-29");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("не дата 2025-02-29: ")) << r.error();
    EXPECT_EQ(r.error(), "не дата 2025-02-29: такого дня нет в календаре");
}

// The first ten characters are a valid day, so this shows that reading doesn't stop quietly once a
// day is complete.
TEST(DayText, ParseDayRefusesTrailingText) {
    auto r = notation::parse_day("2025-01-01x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "не дата 2025-01-01x: лишние знаки в конце, нужен вид ГГГГ-ММ-ДД");
}

TEST(DayText, ParseDayReadsLeapDay) {
    auto r = notation::parse_day("2024-02-29");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, ymd(2024, 2, 29));
}

// Stored texts of the plain form are read straight; every text gets the general
// reader's day or its failure.
TEST(DayText, ParseDayAnswersAsTheGeneralReader) {
    // Several of the odd texts are ten characters long like the plain form, but with shifted
    // hyphens, a sign or a space: "2024-3-015", "+2024-01-1", "2024-01-1 ". A shortcut that looked
    // at the length alone would take them for plain days.
    const char* texts[] = {"2024-02-29", "2025-02-29", "0000-01-01", "0001-01-01", "9999-12-31", "2024-00-10",
                           "2024-13-01", "2024-12-00", "2024-12-32", "2024-04-31", "2024-1a-01", "2024/01/01",
                           "2024-3-015", "2024-3-1", " 2024-01-1", "2024-01-1 ", "+2024-01-1", "20240-1-01"};
    for (const char* text : texts) {
        // The expected answer isn't written out here but taken from day::parse_in_years, so the
        // two readers must agree on success, on the day and on the reason for a refusal.
        const Result<Day> general = day::parse_in_years(text, DayForm::Iso);
        const Result<Day> read = notation::parse_day(text);
        if (general) {
            ASSERT_TRUE(read.ok()) << text << ": " << read.error();
            EXPECT_EQ(*read, *general) << text;
        } else {
            ASSERT_FALSE(read.ok()) << text;
            EXPECT_EQ(read.error(), "не дата " + std::string(text) + ": " + general.error());
        }
    }
    // The walk runs through 1 March 2001, as the end day itself is not visited. It crosses 29
    // February 2000, a leap day in a century year that divides by 400.
    for (Day d = ymd(1999, 12, 1); d != ymd(2001, 3, 2); d = day::add_days(d, 1)) EXPECT_EQ(*notation::parse_day(day::iso(d)), d);
}

TEST(DayText, DayTextWritesFullIsoForm) {
    EXPECT_EQ(notation::day_text(ymd(2025, 3, 5)), "2025-03-05");
    // Years are padded to four digits, so 987 becomes 0987 and the texts of four-digit years sort
    // in date order.
    EXPECT_EQ(notation::day_text(ymd(987, 12, 31)), "0987-12-31");
    // Every year the calendar type holds, the ends of the four-digit years among them.
    struct Case {
        Day day;
        const char* text;
    };
    // Years 0 to 9999 are written without a sign. Outside that range a sign is added and the
    // padding stays: 10000 gives "+10000" and -1 gives "-0001".
    const Case cases[] = {
        {ymd(0, 1, 1), "0000-01-01"},          {ymd(1, 1, 9), "0001-01-09"},
        {ymd(9999, 12, 31), "9999-12-31"},     {ymd(10000, 1, 1), "+10000-01-01"},
        {ymd(-1, 10, 10), "-0001-10-10"},      {ymd(32767, 12, 31), "+32767-12-31"},
        {ymd(-32767, 1, 1), "-32767-01-01"},   {ymd(2024, 2, 29), "2024-02-29"},
    };
    for (const Case& c : cases) EXPECT_EQ(day::iso(c.day), c.text);
    EXPECT_EQ(day::dotted(ymd(2025, 3, 5)), "05.03.2025");
    EXPECT_EQ(day::year_month(ymd(2025, 3, 5)), "2025-03");
}

TEST(DayText, WrittenDaysReadBack) {
    // The range passes a year end and 29 February 2024. Each day must survive both the ISO and the
    // dotted form unchanged.
    for (Day d = ymd(2023, 12, 25); d != ymd(2024, 3, 5); d = day::add_days(d, 1)) {
        auto iso = day::parse(day::iso(d), DayForm::Iso);
        ASSERT_TRUE(iso.ok()) << day::iso(d);
        EXPECT_EQ(*iso, d);
        auto dotted = day::parse(day::dotted(d), DayForm::Dotted);
        ASSERT_TRUE(dotted.ok()) << day::dotted(d);
        EXPECT_EQ(*dotted, d);
    }
}

// One reading case. When `day` is set the reading must succeed and `reason` is not looked at; when
// it is empty the error must equal `reason` exactly.
struct ParseCase {
    const char* text;
    DayForm form;
    std::optional<Day> day;  // the day read, or none when `reason` is expected
    const char* reason;
};

TEST(DayText, ReasonsFollowTheCalendarReader) {
    // The reason tells where reading stopped. "2025-01-" runs out of characters; "20250-01-01" has
    // a digit where the hyphen belongs, since an unsigned year takes four digits; "2025-01-011" is
    // complete after "01" and leaves a "1" over. With a sign the year may be longer, so
    // "+99999-01-01" is well formed and is refused by the calendar instead, as is a year too long
    // for any built-in integer. A year and month alone read as the first of that month.
    const ParseCase cases[] = {
        {.text = "2025-1-5", .form = DayForm::Iso, .day = ymd(2025, 1, 5), .reason = ""},
        {.text = "+2025-01-01", .form = DayForm::Iso, .day = ymd(2025, 1, 1), .reason = ""},
        {.text = "-0044-03-15", .form = DayForm::Iso, .day = ymd(-44, 3, 15), .reason = ""},
        {.text = "", .form = DayForm::Iso, .day = std::nullopt, .reason = "пусто, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-01", .form = DayForm::Iso, .day = std::nullopt, .reason = "не хватает знаков, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-01-", .form = DayForm::Iso, .day = std::nullopt, .reason = "не хватает знаков, нужен вид ГГГГ-ММ-ДД"},
        {.text = "+", .form = DayForm::Iso, .day = std::nullopt, .reason = "не хватает знаков, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025/01/01", .form = DayForm::Iso, .day = std::nullopt, .reason = "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {.text = "x2025-01-01", .form = DayForm::Iso, .day = std::nullopt,
         .reason = "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {.text = " 2025-01-01", .form = DayForm::Iso, .day = std::nullopt,
         .reason = "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-01-aa", .form = DayForm::Iso, .day = std::nullopt, .reason = "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {.text = "20250-01-01", .form = DayForm::Iso, .day = std::nullopt,
         .reason = "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-01-01 ", .form = DayForm::Iso, .day = std::nullopt, .reason = "лишние знаки в конце, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-01-011", .form = DayForm::Iso, .day = std::nullopt, .reason = "лишние знаки в конце, нужен вид ГГГГ-ММ-ДД"},
        {.text = "2025-13-01", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "2025-00-10", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "2025-01-00", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "2025-01-32", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "2025-04-31", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "+99999-01-01", .form = DayForm::Iso, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "+99999999999999999999999-01-01", .form = DayForm::Iso, .day = std::nullopt,
         .reason = "такого дня нет в календаре"},
        {.text = "05.03.2024", .form = DayForm::Dotted, .day = ymd(2024, 3, 5), .reason = ""},
        {.text = "5.3.2024", .form = DayForm::Dotted, .day = ymd(2024, 3, 5), .reason = ""},
        {.text = "31.02.2024", .form = DayForm::Dotted, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "05/03/2024", .form = DayForm::Dotted, .day = std::nullopt,
         .reason = "недопустимый знак, нужен вид ДД.ММ.ГГГГ"},
        {.text = "05.03.2024 10:00", .form = DayForm::Dotted, .day = std::nullopt, .reason = "лишние знаки в конце, нужен вид ДД.ММ.ГГГГ"},
        {.text = "05.03.", .form = DayForm::Dotted, .day = std::nullopt, .reason = "не хватает знаков, нужен вид ДД.ММ.ГГГГ"},
        {.text = "05/03/2024", .form = DayForm::Slashed, .day = ymd(2024, 3, 5), .reason = ""},
        {.text = "05.03.2024", .form = DayForm::Slashed, .day = std::nullopt,
         .reason = "недопустимый знак, нужен вид ДД/ММ/ГГГГ"},
        {.text = "2025-03", .form = DayForm::YearMonth, .day = ymd(2025, 3, 1), .reason = ""},
        {.text = "2025-13", .form = DayForm::YearMonth, .day = std::nullopt, .reason = "такого дня нет в календаре"},
        {.text = "2025-03-01", .form = DayForm::YearMonth, .day = std::nullopt, .reason = "лишние знаки в конце, нужен вид ГГГГ-ММ"},
    };
    for (const ParseCase& c : cases) {
        auto r = day::parse(c.text, c.form);
        // The failure messages use r.error() in one branch and *r in the other. Each is evaluated
        // just when its ASSERT fails, which is when that side of the result is the one present.
        if (c.day) {
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
            EXPECT_EQ(*r, *c.day) << c.text;
        } else {
            ASSERT_FALSE(r.ok()) << c.text << " was read as " << day::iso(*r);
            EXPECT_EQ(r.error(), c.reason) << c.text;
        }
    }
}

TEST(DayText, AddDaysCrossesMonthAndYearEnds) {
    EXPECT_EQ(day::add_days(ymd(2024, 12, 31), 1), ymd(2025, 1, 1));
    EXPECT_EQ(day::add_days(ymd(2025, 1, 1), -1), ymd(2024, 12, 31));
    EXPECT_EQ(day::add_days(ymd(2025, 3, 1), -1), ymd(2025, 2, 28));
    EXPECT_EQ(day::add_days(ymd(2024, 3, 1), -1), ymd(2024, 2, 29));
    // February 2024 has 29 days, so 29 days after 31 January is the 29th and the 30th step lands
    // on 1 March.
    EXPECT_EQ(day::add_days(ymd(2024, 1, 31), 30), ymd(2024, 3, 1));
    // One day reaches 1 March 2024, and the other 365 reach the same date in 2025.
    EXPECT_EQ(day::add_days(ymd(2024, 2, 29), 366), ymd(2025, 3, 1));
}

// The result is the second day minus the first, so a later first argument gives a negative count.
// The first span is 366 because it contains 29 February 2024.
TEST(DayText, DaysBetweenCountsWholeDaysWithSign) {
    EXPECT_EQ(day::days_between(ymd(2024, 1, 1), ymd(2025, 1, 1)), 366);
    EXPECT_EQ(day::days_between(ymd(2025, 1, 1), ymd(2026, 1, 1)), 365);
    EXPECT_EQ(day::days_between(ymd(2025, 3, 1), ymd(2025, 2, 28)), -1);
    EXPECT_EQ(day::days_between(ymd(2025, 2, 28), ymd(2025, 2, 28)), 0);
}

// Sunday is 7 here, not the 0 of tm_wday, so code mixing the two numberings must convert.
TEST(DayText, IsoWeekdayRunsMondayToSunday) {
    EXPECT_EQ(day::iso_weekday(ymd(2024, 12, 30)), 1u);  // Monday
    EXPECT_EQ(day::iso_weekday(ymd(2025, 1, 1)), 3u);
    EXPECT_EQ(day::iso_weekday(ymd(2025, 1, 5)), 7u);  // Sunday
}

TEST(DayText, MonthsClampToTheShorterMonth) {
    EXPECT_EQ(day::month_end(ymd(2024, 2, 10)), ymd(2024, 2, 29));
    EXPECT_EQ(day::month_end(ymd(2025, 2, 10)), ymd(2025, 2, 28));
    EXPECT_EQ(day::month_end(ymd(2025, 12, 1)), ymd(2025, 12, 31));
    // A day missing from the target month becomes that month's last day: 31 January plus one month
    // gives 28 February, not a date in March.
    EXPECT_EQ(day::add_months_clamped(ymd(2025, 1, 31), 1), ymd(2025, 2, 28));
    EXPECT_EQ(day::add_months_clamped(ymd(2024, 12, 15), 2), ymd(2025, 2, 15));
    // Thirteen months back from March 2025 is February 2024, so the 31st is cut to 29. The length
    // comes from the target year, not the starting one.
    EXPECT_EQ(day::add_months_clamped(ymd(2025, 3, 31), -13), ymd(2024, 2, 29));
    // Stepping back from January must also lower the year, while the day of the month stays at 10.
    EXPECT_EQ(day::add_months_clamped(ymd(2025, 1, 10), -1), ymd(2024, 12, 10));
}

}  // namespace
}  // namespace korvelin
