// The ends of the calendar: days read in years 1 to 9999, and steps past the calendar
// type's last (or first) day that end a loop instead of wrapping round.
#include <gtest/gtest.h>

#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"

namespace korvelin {
namespace {

Day ymd(int y, unsigned m, unsigned d) { return day::from_ymd(y, m, d); }

TEST(FarDays, DaysAreReadInYearsOneTo9999) {
    struct Case {
        const char* text;
        DayForm form;
        const char* reason;  // empty when read
    };
    const Case cases[] = {
        {"0001-01-01", DayForm::Iso, ""},
        {"9999-12-31", DayForm::Iso, ""},
        {"+9999-12-31", DayForm::Iso, ""},
        {"0000-12-31", DayForm::Iso, "год вне 1–9999"},
        {"-0001-01-01", DayForm::Iso, "год вне 1–9999"},
        {"+10000-01-01", DayForm::Iso, "год вне 1–9999"},
        {"+32767-12-31", DayForm::Iso, "год вне 1–9999"},
        {"-32767-01-01", DayForm::Iso, "год вне 1–9999"},
        {"10000-01-01", DayForm::Iso, "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {"+32768-01-01", DayForm::Iso, "такого дня нет в календаре"},
        {"+32767-02-30", DayForm::Iso, "такого дня нет в календаре"},
        {"31.12.9999", DayForm::Dotted, ""},
        {"31.12.0000", DayForm::Dotted, "год вне 1–9999"},
        {"01.01.+32767", DayForm::Dotted, "год вне 1–9999"},
    };
    for (const Case& c : cases) {
        const Result<Day> read = day::parse_in_years(c.text, c.form);
        if (*c.reason == 0) {
            EXPECT_TRUE(read.ok()) << c.text << ": " << read.error();
        } else {
            ASSERT_FALSE(read.ok()) << c.text << " was read as " << day::iso(*read);
            EXPECT_EQ(read.error(), c.reason) << c.text;
        }
    }
    EXPECT_EQ(notation::parse_day("+32767-12-31").error(), "не дата +32767-12-31: год вне 1–9999");
    EXPECT_EQ(notation::parse_day("-0001-01-01").error(), "не дата -0001-01-01: год вне 1–9999");
    EXPECT_EQ(*notation::parse_day("9999-12-31"), ymd(9999, 12, 31));
}

// What a step past either end gives is not a day, and sorts after (or before) every day.
TEST(FarDays, StepsPastTheCalendarEndsLeaveIt) {
    const Day last = ymd(32767, 12, 31);
    const Day first = ymd(-32767, 1, 1);
    const Day after[] = {day::add_days(last, 1), day::add_days(ymd(2024, 1, 1), 20'000'000),
                         day::add_months_clamped(ymd(32767, 12, 1), 1), day::add_months_clamped(ymd(2024, 5, 31), 400'000),
                         day::add_days(day::add_days(last, 1), 1)};
    for (const Day d : after) {
        EXPECT_FALSE(d.ok());
        EXPECT_GT(d, last);
    }
    const Day before[] = {day::add_days(first, -1), day::add_months_clamped(ymd(-32767, 1, 31), -1),
                          day::add_days(ymd(2024, 1, 1), -20'000'000)};
    for (const Day d : before) {
        EXPECT_FALSE(d.ok());
        EXPECT_LT(d, first);
    }
    // Within the calendar nothing changed.
    EXPECT_EQ(day::add_days(ymd(32767, 12, 30), 1), last);
    EXPECT_EQ(day::add_days(ymd(-32767, 1, 2), -1), first);
    EXPECT_EQ(day::add_months_clamped(ymd(32767, 11, 30), 1), ymd(32767, 12, 30));
    EXPECT_EQ(day::add_months_clamped(ymd(2024, 1, 31), 1), ymd(2024, 2, 29));
    EXPECT_EQ(day::add_months_clamped(ymd(2024, 3, 31), -13), ymd(2023, 2, 28));
    EXPECT_EQ(day::add_months_clamped(ymd(1, 1, 15), -1), ymd(0, 12, 15));
    EXPECT_EQ(day::add_months_clamped(ymd(-1, 1, 15), -1), ymd(-2, 12, 15));
    EXPECT_EQ(day::add_months_clamped(ymd(-1, 12, 15), 1), ymd(0, 1, 15));
}

// A walk up to the calendar's last day ends on it: the loops of the views step this way.
TEST(FarDays, WalksUpToTheLastDayEnd) {
    std::vector<Day> days;
    for (Day d = ymd(32767, 12, 25); d <= ymd(32767, 12, 31) && days.size() < 100; d = day::add_days(d, 1)) days.push_back(d);
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.back(), ymd(32767, 12, 31));
    std::vector<Day> months;
    for (Day m = ymd(32767, 10, 1); m <= ymd(32767, 12, 31) && months.size() < 100; m = day::add_months_clamped(m, 1))
        months.push_back(m);
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months.back(), ymd(32767, 12, 1));
}

}  // namespace
}  // namespace korvelin
