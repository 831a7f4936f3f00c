/*
 * Fixes the exact JSON text that to_json gives, first for single values and then for small records
 * declared here for the purpose. A record lists its keys in fields(), and the writer follows that
 * list: field writes its key in any case, omittable drops it when the value is absent, and
 * inline_fields puts the keys of an inner record among the outer ones. Values inside a record
 * follow the same rules as those in the golden table, so a change to one rule can fail several
 * tests. The last test feeds in all byte values to check that text of any kind can be written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "records/write.hpp"

namespace korvelin::records {
namespace {

// The result of the parse is dereferenced without a check, so the text must be a valid decimal.
Decimal money(std::string_view text) { return *Decimal::parse(text); }

// A row of the golden table. The written text is made while the table is built, so all the calls
// to to_json come before the first comparison.
struct Case {
    std::string what;
    std::string written;
    std::string expected;
};

// Shows both kinds of absence side by side: from and to vanish with their keys, while hint stays
// as null.
struct Warning {
    static constexpr std::string_view record_name = "Warning";
    std::string text;
    std::optional<Day> from;
    std::optional<Day> to;
    std::optional<std::string> hint;
    static constexpr auto fields() {
        return std::tuple{field("text", &Warning::text), omittable("from", &Warning::from), omittable("to", &Warning::to),
                          field("hint", &Warning::hint)};
    }
};

// One member of each sort the writer handles, including a nested list of records and a map.
struct Summary {
    static constexpr std::string_view record_name = "Summary";
    std::string account;
    Decimal balance;
    std::optional<Decimal> rub;
    // A byte-sized integer is usually a character type in C++, so it could easily come out as a
    // character; 7 has to be written as the digit.
    std::uint8_t share = 0;
    std::int64_t id = 0;
    std::size_t count = 0;
    bool stale = false;
    double rate = 0;
    Day day;
    std::vector<Warning> warnings;
    std::map<std::string, Decimal> totals;
    // This list and not the order of the members decides the order of the keys, and a member left
    // out of it is not written.
    static constexpr auto fields() {
        return std::tuple{field("account", &Summary::account), field("balance", &Summary::balance),
                          field("rub", &Summary::rub),         field("share", &Summary::share),
                          field("id", &Summary::id),           field("count", &Summary::count),
                          field("stale", &Summary::stale),     field("rate", &Summary::rate),
                          field("day", &Summary::day),         field("warnings", &Summary::warnings),
                          field("totals", &Summary::totals)};
    }
};

TEST(JsonWriter, GoldenValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A few rows need care. The count is 2^64 - 1, too large for a signed integer. In the row with
    // invalid UTF-8 the literal is split because "\xffb" would be read as one escape. Each bad
    // byte becomes U+FFFD, the bytes EF BF BD. A map is ordered by its raw keys, so "\xff" follows
    // "z". The byte 0x7f stays as it is, since JSON demands escapes only below 0x20, for the quote
    // and for the backslash.
    const Case cases[] = {
        {"money zero", to_json(money("0")), R"("0.00")"},
        {"money minus seven kopecks", to_json(money("-0.07")), R"("-0.07")"},
        {"money is rounded to two places", to_json(money("1234.5")), R"("1234.50")"},
        {"absent money", to_json(std::optional<Decimal>{}), "null"},
        {"whole double", to_json(3.0), "3.0"},
        {"zero double", to_json(0.0), "0.0"},
        {"hundred", to_json(100.0), "100.0"},
        {"half", to_json(2.5), "2.5"},
        {"shortest form", to_json(0.1), "0.1"},
        {"negative", to_json(-7.25), "-7.25"},
        {"NaN", to_json(nan), "null"},
        {"+inf", to_json(inf), "null"},
        {"-inf", to_json(-inf), "null"},
        {"optional NaN", to_json(std::optional<double>(nan)), "null"},
        {"byte-sized integer is a number", to_json(std::uint8_t{200}), "200"},
        {"i64 minimum", to_json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"count", to_json(std::size_t{18446744073709551615ULL}), "18446744073709551615"},
        {"flags", to_json(std::vector<bool>{true, false}), "[true,false]"},
        {"day", to_json(day::from_ymd(2025, 3, 7)), R"("2025-03-07")"},
        {"empty list", to_json(std::vector<std::string>{}), "[]"},
        {"absent optional text", to_json(std::optional<std::string>{}), "null"},
        {"map by byte order",
         to_json(std::map<std::string, Decimal>{{"USD", money("90.5")}, {"CNY", money("12.3")}, {"EUR", money("99")}}),
         R"({"CNY":"12.30","EUR":"99.00","USD":"90.50"})"},
        {"upper before lower before Cyrillic", to_json(std::map<std::string, int>{{"руб", 1}, {"abc", 2}, {"ABC", 3}}),
         R"({"ABC":3,"abc":2,"руб":1})"},
        {"escapes", to_json(std::string("a\"b\\c\n\x1f")), R"("a\"b\\c\n\u001f")"},
        {"short escapes", to_json(std::string("\b\t\f\r\x01\x7f")), "\"\\b\\t\\f\\r\\u0001\x7f\""},
        {"Cyrillic and slash unescaped", to_json(std::string("Счёт/карта ёЁ")), R"("Счёт/карта ёЁ")"},
        {"invalid UTF-8", to_json(std::string("a\xff" "b\xd0")), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        {"invalid UTF-8 map key", to_json(std::map<std::string, int>{{"\xff", 1}, {"z", 2}}), "{\"z\":2,\"\xEF\xBF\xBD\":1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(JsonWriter, RecordsAreCompactInDeclaredOrder) {
    Summary s;
    s.account = "t-bank/4081 \"Основной\"";
    s.balance = money("-1500");
    s.share = 7;
    s.id = -3;
    s.count = 2;
    s.stale = true;
    s.rate = 12.0;
    s.day = day::from_ymd(2024, 12, 31);
    s.warnings = {Warning{"нет выписки", day::from_ymd(2024, 1, 1), std::nullopt, std::nullopt}};
    // RUB is given first, but the map sorts its keys, so KZT leads in the output. Its 0.004 is
    // rounded to two places and gives "0.00".
    s.totals = {{"RUB", money("1")}, {"KZT", money("0.004")}};
    EXPECT_EQ(to_json(s),
              R"({"account":"t-bank/4081 \"Основной\"","balance":"-1500.00","rub":null,"share":7,"id":-3,"count":2,)"
              R"("stale":true,"rate":12.0,"day":"2024-12-31","warnings":[{"text":"нет выписки","from":"2024-01-01",)"
              R"("hint":null}],"totals":{"KZT":"0.00","RUB":"1.00"}})");
}

// The hint keeps its key in both checks, while from and to come and go with their values, without
// leaving a double comma behind.
TEST(JsonWriter, OmittableFieldsAreLeftOutOnlyWhenAbsent) {
    EXPECT_EQ(to_json(Warning{"x", std::nullopt, std::nullopt, std::nullopt}), R"({"text":"x","hint":null})");
    EXPECT_EQ(to_json(Warning{"x", std::nullopt, day::from_ymd(2025, 2, 1), "h"}), R"({"text":"x","to":"2025-02-01","hint":"h"})");
}

enum class Light { Red, Green };
// Has to stand in the namespace of Light, where lookup by argument finds it from the writer's
// templates.
std::string_view json_name(Light light) { return light == Light::Red ? "red" : "green"; }

struct Preview {
    static constexpr std::string_view record_name = "Preview";
    std::size_t affected = 0;
    std::vector<std::string> changes;
    static constexpr auto fields() {
        return std::tuple{field("affected", &Preview::affected), field("changes", &Preview::changes)};
    }
};

struct Proposal {
    static constexpr std::string_view record_name = "Proposal";
    std::int64_t id = 0;
    Preview preview;
    Light light = Light::Red;
    static constexpr auto fields() {
        // The name of the preview member does not appear in the output: its keys affected and
        // changes take its place between id and light.
        return std::tuple{field("id", &Proposal::id), inline_fields(&Proposal::preview), field("light", &Proposal::light)};
    }
};

// Inline fields first: no comma is written before them.
struct InlineFirst {
    static constexpr std::string_view record_name = "InlineFirst";
    Preview preview;
    bool last = false;
    static constexpr auto fields() {
        return std::tuple{inline_fields(&InlineFirst::preview), field("last", &InlineFirst::last)};
    }
};

TEST(JsonWriter, InlineFieldsStandAmongTheOuterKeysAndEnumsByName) {
    EXPECT_EQ(to_json(Proposal{7, Preview{2, {"a", "b"}}, Light::Green}),
              R"({"id":7,"affected":2,"changes":["a","b"],"light":"green"})");
    EXPECT_EQ(to_json(InlineFirst{}), R"({"affected":0,"changes":[],"last":false})");
}

// Taken in rising order, the bytes from 0x80 up form no valid UTF-8 sequence, so the replacement
// character must turn up in the result.
TEST(JsonWriter, NeverFailsOnArbitraryBytes) {
    std::string all;
    // The counter is an int because a char cannot reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string out;
    // The result is kept for the checks below, which look for an escaped line break, a zero byte
    // that did not cut the text short, and the replacement character.
    EXPECT_NO_THROW(out = to_json(all));
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_NE(out.find("\\u0000"), std::string::npos);
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace korvelin::records
