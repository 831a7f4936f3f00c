// Broker moments: any offset read to the UTC instant, the day taken in Moscow at a
// fixed UTC+3, and the one UTC text the requests send.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "base/moment.hpp"
#include "invest/reading.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::ymd;

Moment at(Day day, int h, int m, int s, std::int64_t nanos = 0) { return testing::utc_moment(day, h, m, s, nanos); }

TEST(BrokerMoments, InstantsAndTheirMoscowDays) {
    struct Case {
        std::string text;
        Moment utc;
        Day moscow;
    };
    const std::vector<Case> cases = {
        {"2019-03-14T21:00:00Z", at(ymd(2019, 3, 14), 21, 0, 0), ymd(2019, 3, 15)},
        {"2019-03-14T20:59:59.999999999Z", at(ymd(2019, 3, 14), 20, 59, 59, 999'999'999), ymd(2019, 3, 14)},
        {"2024-01-31T21:30:00Z", at(ymd(2024, 1, 31), 21, 30, 0), ymd(2024, 2, 1)},
        {"2024-01-31T23:30:00+03:00", at(ymd(2024, 1, 31), 20, 30, 0), ymd(2024, 1, 31)},
        {"2024-02-01T02:30:00+05:00", at(ymd(2024, 1, 31), 21, 30, 0), ymd(2024, 2, 1)},
        {"2024-01-31T16:30:00-05:00", at(ymd(2024, 1, 31), 21, 30, 0), ymd(2024, 2, 1)},
        // Moscow has no summer time: July moves by three hours as January does.
        {"2024-07-01T20:59:00Z", at(ymd(2024, 7, 1), 20, 59, 0), ymd(2024, 7, 1)},
        {"2024-12-31T21:00:00Z", at(ymd(2024, 12, 31), 21, 0, 0), ymd(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        auto read = moment::parse(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, c.utc) << c.text;
        EXPECT_EQ(moment::moscow_day(*read), c.moscow) << c.text;
        EXPECT_EQ(invest::api::read_moscow_day(json(c.text)), c.moscow) << c.text;
    }
}

TEST(BrokerMoments, WhatGivesNoDay) {
    for (const json& value : {json("not-a-date"), json(""), json("2024-03-01"), json(nullptr), json(1709284500),
                              json::object({{"seconds", 1709284500}}), json(true)})
        EXPECT_EQ(invest::api::read_moscow_day(value), std::nullopt) << value.dump();
    // The broker's "no date" is the start of 1970; days before 1972 give none, from the
    // first Moscow day of 1972 on they count.
    EXPECT_EQ(invest::api::read_moscow_day(json("1970-01-01T00:00:00Z")), std::nullopt);
    EXPECT_EQ(invest::api::read_moscow_day(json("1971-12-31T20:59:59Z")), std::nullopt);
    EXPECT_EQ(invest::api::read_moscow_day(json("1971-12-31T21:00:00Z")), ymd(1972, 1, 1));
    // The day of an instant itself has no such floor.
    EXPECT_EQ(moment::moscow_day(*moment::parse("1970-01-01T00:00:00Z")), ymd(1970, 1, 1));
}

TEST(BrokerMoments, WrittenTextsReadBackEqual) {
    // The written form is a fixed point: read and written again, it is the same text.
    for (const std::string text : {"2024-03-01T09:15:00+00:00", "2024-03-01T09:15:00.250+00:00",
                                   "2024-03-01T09:15:00.000001+00:00", "2024-03-01T09:15:00.000000001+00:00"}) {
        auto read = moment::parse(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(moment::utc_text(*read), text);
    }
    // Fractions of every length the broker may send come back as 0, 3, 6 or 9 digits
    // naming the same instant.
    for (const std::string fraction : {"5", "25", "250", "2501", "25012", "250120", "2501203", "25012030", "250120304"}) {
        const std::string sent = "2024-03-01T12:15:00." + fraction + "+03:00";
        auto read = moment::parse(sent);
        ASSERT_TRUE(read) << sent << ": " << read.error();
        const std::string written = moment::utc_text(*read);
        const std::size_t digits = written.size() - std::string("2024-03-01T09:15:00.+00:00").size();
        EXPECT_TRUE(digits == 3 || digits == 6 || digits == 9) << written;
        EXPECT_GE(digits, fraction.size()) << written;
        EXPECT_EQ(moment::parse(written).value(), *read) << written;
    }
}

}  // namespace
}  // namespace korvelin
