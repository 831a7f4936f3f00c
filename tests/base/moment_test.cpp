// RFC 3339 instants: any offset read to UTC, written back in the one UTC form whose
// texts sort in time order.
#include "base/moment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/days.hpp"

namespace korvelin {
namespace {


// The fraction defaults to zero, so a case names nanoseconds only when it is about them.
Moment at(Day day, int h, int m, int s, std::int64_t nanos = 0) { return testing::utc_moment(day, h, m, s, nanos); }

TEST(MomentText, ReadsAnyOffsetAsTheSameInstant) {
    struct Case {
        std::string text;
        Moment utc;
    };
    const Moment morning = at(testing::ymd(2024, 3, 1), 9, 15, 0);
    // An offset is taken away to reach UTC: 12:15 at +03:00 is 09:15, and 04:45 at -04:30 is 04:45
    // plus 4:30, again 09:15. The half-hour offset shows that its minutes carry the sign of its
    // hours.
    const std::vector<Case> cases = {
        {"2024-03-01T09:15:00Z", morning},
        {"2024-03-01t09:15:00z", morning},
        {"2024-03-01T09:15:00+00:00", morning},
        {"2024-03-01T12:15:00+03:00", morning},
        {"2024-03-01T04:45:00-04:30", morning},
        {"2024-01-31T23:30:00+03:00", at(testing::ymd(2024, 1, 31), 20, 30, 0)},
        {"2024-01-01T01:00:00+03:00", at(testing::ymd(2023, 12, 31), 22, 0, 0)},  // the day before in UTC
        {"2024-03-01T09:15:00.25Z", at(testing::ymd(2024, 3, 1), 9, 15, 0, 250'000'000)},
        {"2024-03-01T09:15:00.123456789Z", at(testing::ymd(2024, 3, 1), 9, 15, 0, 123'456'789)},
        {"1969-12-31T23:59:59.5Z", at(testing::ymd(1969, 12, 31), 23, 59, 59, 500'000'000)},
    };
    for (const Case& c : cases) {
        auto read = moment::parse(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, c.utc) << c.text;
    }
}

TEST(MomentText, RefusesWhatIsNoRfc3339Instant) {
    // Some of these are near misses that a lenient reader would take: a space for the T, no
    // seconds, a second numbered 60, a point with no digits after it, a tenth fraction digit, an
    // offset without its colon, a trailing space.
    for (const std::string text :
         {"", "not-a-date", "yesterday", "2024-03-01", "2024-03-01T09:15:00", "2024-03-01 09:15:00Z",
          "2024-03-01T09:15Z", "2024-02-30T09:15:00Z", "2024-13-01T00:00:00Z", "2024-03-01T24:00:00Z",
          "2024-03-01T09:60:00Z", "2024-03-01T09:15:60Z", "2024-03-01T09:15:00.Z", "2024-03-01T09:15:00.1234567891Z",
          "2024-03-01T09:15:00+3:00", "2024-03-01T09:15:00+03:60", "2024-03-01T09:15:00+0300",
          "2024-03-01T09:15:00Z ", "+2024-03-01T09:15:00Z", "24-03-01T09:15:00Z",
          // Outside the years a nanosecond count holds.
          "1677-01-01T00:00:00Z", "2262-12-31T00:00:00Z", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        auto read = moment::parse(text);
        ASSERT_FALSE(read) << text;
        // The refusal quotes the input whole, so even the empty text gives the prefix alone, and a
        // trailing space is kept.
        EXPECT_EQ(read.error(), "не время RFC 3339: " + text);
    }
    // A signed 64-bit count of nanoseconds from 1970 reaches about 292 years each way, from
    // September 1677 to April 2262. These two are the first instant of the first whole year inside
    // it and the last instant of the last one.
    EXPECT_TRUE(moment::parse("1678-01-01T00:00:00Z"));
    EXPECT_TRUE(moment::parse("2261-12-31T23:59:59.999999999Z"));
}

TEST(MomentText, WritesUtcWithTheFewestExactFractionDigits) {
    struct Case {
        std::int64_t nanos;
        std::string text;
    };
    // Fraction digits come in groups of three, as few groups as lose nothing: none for 0, three
    // for 250'000'000, six for 120'000 (.000120, its last zero kept to fill the group), nine for
    // 1.
    const std::vector<Case> cases = {
        {0, "2024-03-01T09:15:00+00:00"},
        {250'000'000, "2024-03-01T09:15:00.250+00:00"},
        {1'000, "2024-03-01T09:15:00.000001+00:00"},
        {1, "2024-03-01T09:15:00.000000001+00:00"},
        {120'000, "2024-03-01T09:15:00.000120+00:00"},
        {999'999'999, "2024-03-01T09:15:00.999999999+00:00"},
    };
    for (const Case& c : cases) {
        const Moment m = at(testing::ymd(2024, 3, 1), 9, 15, 0, c.nanos);
        EXPECT_EQ(moment::utc_text(m), c.text);
        auto back = moment::parse(c.text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, m) << c.text;
    }
    // Before 1970 the count is negative, here -500'000'000. The second must be rounded down to -1,
    // which is 23:59:59, leaving a positive 500'000'000; rounding toward zero would land in 1970.
    EXPECT_EQ(moment::utc_text(at(testing::ymd(1969, 12, 31), 23, 59, 59, 500'000'000)),
              "1969-12-31T23:59:59.500+00:00");
    EXPECT_EQ(moment::utc_text(*moment::parse("2024-01-01T01:00:00+03:00")), "2023-12-31T22:00:00+00:00");
}

TEST(MomentText, WrittenTextsSortInTimeOrder) {
    const Day day = testing::ymd(2024, 3, 1);
    // Listed in rising time order, with pairs where one text has more fraction digits than its
    // neighbour. They sort rightly because "+" comes before both "." and the digits in ASCII:
    // "00+00:00" is below "00.000000001+00:00", and ".250+" below ".250100+". A "Z" ending would
    // sort after them.
    std::vector<Moment> moments = {at(day, 9, 15, 0),      at(day, 9, 15, 0, 1),       at(day, 9, 15, 0, 1'000),
                                   at(day, 9, 15, 0, 250'000'000), at(day, 9, 15, 0, 250'100'000),
                                   at(day, 9, 15, 1),      at(day, 10, 0, 0),          at(testing::ymd(2025, 1, 1), 0, 0, 0)};
    std::vector<std::string> texts;
    for (Moment m : moments) texts.push_back(moment::utc_text(m));
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

}  // namespace
}  // namespace korvelin
