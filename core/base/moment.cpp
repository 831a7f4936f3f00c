/*
 * Reads RFC 3339 text into an instant, writes an instant back as text and dates it in Moscow.
 * Parsing walks one string_view from left to right: each helper cuts what it accepted off the
 * front, so the order of the calls is the grammar itself. Ranges are checked only once the whole
 * shape has been read, and nanoseconds come in last, after the year is known to fit.
 */
#include "base/moment.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace korvelin::moment {
namespace ch = std::chrono;

namespace {

// Whole years that a Moment holds.
constexpr int kFirstYear = 1678;
constexpr int kLastYear = 2261;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `n` digits at the front of `s`.
std::optional<int> take_digits(std::string_view& s, std::size_t n) {
    // A failure leaves `s` as it was, since the prefix is cut only after all `n` characters have
    // proved to be digits.
    if (s.size() < n) return std::nullopt;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_digit(s[i])) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    s.remove_prefix(n);
    return v;
}

// `b` left at 0 means there is no second choice.
bool take_char(std::string_view& s, char a, char b = 0) {
    if (s.empty() || (s.front() != a && (b == 0 || s.front() != b))) return false;
    s.remove_prefix(1);
    return true;
}

std::optional<Moment> read(std::string_view s) {
    auto year = take_digits(s, 4);
    if (!year || !take_char(s, '-')) return std::nullopt;
    auto month = take_digits(s, 2);
    if (!month || !take_char(s, '-')) return std::nullopt;
    auto day = take_digits(s, 2);
    if (!day || !take_char(s, 'T', 't')) return std::nullopt;
    auto hour = take_digits(s, 2);
    if (!hour || !take_char(s, ':')) return std::nullopt;
    auto minute = take_digits(s, 2);
    if (!minute || !take_char(s, ':')) return std::nullopt;
    auto second = take_digits(s, 2);
    if (!second) return std::nullopt;

    std::int64_t nanos = 0;
    if (take_char(s, '.')) {
        std::size_t digits = 0;
        while (digits < s.size() && is_digit(s[digits])) ++digits;
        // A point with no digit after it is refused, and so is a tenth digit, rather than rounded
        // away.
        if (digits == 0 || digits > 9) return std::nullopt;
        // Pads on the right to nine places: ".25" gives 250'000'000.
        for (std::size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < digits ? s[i] - '0' : 0);
        s.remove_prefix(digits);
    }

    int offset_minutes = 0;
    if (!take_char(s, 'Z', 'z')) {
        if (s.empty() || (s.front() != '+' && s.front() != '-')) return std::nullopt;
        const int sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
        auto oh = take_digits(s, 2);
        if (!oh || !take_char(s, ':')) return std::nullopt;
        auto om = take_digits(s, 2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        // The sign covers the minutes too: "-03:30" gives -210.
        offset_minutes = sign * (*oh * 60 + *om);
    }
    if (!s.empty()) return std::nullopt;

    const ch::year_month_day date{ch::year{*year}, ch::month{static_cast<unsigned>(*month)},
                                  ch::day{static_cast<unsigned>(*day)}};
    // ok() refuses days such as 30 February; a leap second written as 60 is refused as well.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    // Seconds first: nanoseconds in 64 bits reach only the years 1677 to 2262.
    const ch::sys_seconds local = ch::sys_days{date} + ch::hours{*hour} + ch::minutes{*minute} + ch::seconds{*second};
    // Local time is ahead of UTC by the offset, so it is subtracted: 2024-03-01T01:00:00+03:00
    // becomes 22:00 on 29 February.
    const ch::sys_seconds utc = local - ch::minutes{offset_minutes};
    const ch::year_month_day utc_date{ch::floor<ch::days>(utc)};
    // Judged after the offset, so 2262-01-01T01:00:00+03:00 still passes as an instant of 2261.
    if (utc_date.year() < ch::year{kFirstYear} || utc_date.year() > ch::year{kLastYear}) return std::nullopt;
    return ch::time_point_cast<ch::nanoseconds>(utc) + ch::nanoseconds{nanos};
}

}  // namespace

Result<Moment> parse(std::string_view text) {
    auto m = read(text);
    if (!m) return fail(::fmt::format("не время RFC 3339: {}", text));
    return *m;
}

std::string utc_text(Moment m) {
    const auto days = ch::floor<ch::days>(m);
    const ch::year_month_day date{days};
    // Flooring to days keeps this remainder non-negative before 1970 too.
    const ch::hh_mm_ss<ch::nanoseconds> time{m - days};
    std::string text = ::fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                     time.hours().count(), time.minutes().count(), time.seconds().count());
    const std::int64_t nanos = time.subseconds().count();
    // Takes the shortest exact form: 250'000'000 gives ".250", 250'000 gives ".000250" and 1'500
    // gives ".000001500".
    if (nanos % 1'000'000 == 0) {
        if (nanos != 0) text += ::fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
        text += ::fmt::format(".{:06}", nanos / 1'000);
    } else {
        text += ::fmt::format(".{:09}", nanos);
    }
    text += "+00:00";
    return text;
}

Day moscow_day(Moment m) {
    // 22:30 UTC on 1 March falls on 2 March here.
    return Day{ch::floor<ch::days>(m + ch::seconds{10'800})};
}

}  // namespace korvelin::moment
