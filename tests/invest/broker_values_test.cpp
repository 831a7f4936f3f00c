/*
 * Runs tables of JSON values through the two readers of broker numbers: one joins a units part and
 * a nano part into an exact decimal, the other reads a 64-bit integer from a number or a text.
 * Both report whether a value was found, absent or unreadable, and that state has to be checked
 * before the value is used. The tables concentrate on the edges: signs, missing parts, the limits
 * of 64 bits and texts that only look like numbers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "invest/values.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using invest::api::Found;

// A nano is a billionth, so 250000000 adds 0.25. The parts are added with their own signs: 1 and
// -500000000 make 0.5, -3 and -500000000 make -3.5. A missing part counts as zero, and so does an
// empty object. The last row needs 28 digits, more than a double can hold.
TEST(BrokerQuotation, AddsUnitsAndNanosEachWithItsSign) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"units":"114","nano":250000000})", "114.25"},
        {R"({"units":-3,"nano":-500000000})", "-3.5"},
        {R"({"units":"0","nano":-10000000})", "-0.01"},
        {R"({"units":-1,"nano":-500000000})", "-1.5"},
        {R"({"units":1,"nano":-500000000})", "0.5"},
        {R"({"nano":5})", "0.000000005"},
        {R"({"units":100,"nano":500000000})", "100.5"},
        {R"({"units":5,"nano":0,"currency":"rub"})", "5"},
        {R"({"units":"-0"})", "0"},
        {R"({})", "0"},
        {R"({"units":"9223372036854775807","nano":999999999})", "9223372036854775807.999999999"},
    };
    for (const auto& [text, expected] : cases) {
        auto value = invest::api::quotation_to_decimal(json::parse(text));
        ASSERT_EQ(value.found, Found::value) << text;
        EXPECT_EQ(value.value.to_string(), expected) << text;
    }
}

TEST(BrokerQuotation, UnreadablePartsOrNoObjectAreUnreadableAndNullIsAbsent) {
    // A nano past a whole unit is no fraction.
    for (const std::string text : {R"({"units":1.5})", R"({"units":"12a"})", R"({"nano":"5 "})", R"({"nano":true})",
                                   R"("114.25")", "114", "[]", "true", R"({"units":1,"nano":-1000000000})",
                                   R"({"units":"-9223372036854775808","nano":"-9223372036854775808"})"}) {
        EXPECT_EQ(invest::api::quotation_to_decimal(json::parse(text)).found, Found::unreadable) << text;
    }
    // An absent member reads as null; a null part as a missing one.
    const json empty = json::object();
    EXPECT_EQ(invest::api::quotation_to_decimal(empty.value("price", json())).found, Found::absent);
    EXPECT_EQ(invest::api::quotation_to_decimal(json(nullptr)).found, Found::absent);
    // A null part does not make the quotation absent: units count as zero and the nanos still give
    // 0.5. Only a null in place of the whole object is absent.
    auto half = invest::api::quotation_to_decimal(json::parse(R"({"units":null,"nano":500000000})"));
    ASSERT_EQ(half.found, Found::value);
    EXPECT_EQ(half.value.to_string(), "0.5");
}

TEST(BrokerQuotation, ReadsIntegersFromNumbersAndDigitTexts) {
    // A text may have one sign and then ASCII digits, nothing else. 7.0 and 1e3 are whole in
    // value, but the JSON parser reads them as floating point, so they are refused.
    // 9223372036854775808 is one past the largest value and must be refused rather than wrap round
    // to a negative number.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {R"("+7")", 7},
        {R"("-0")", 0},
        {R"("-42")", -42},
        {"9223372036854775807", INT64_MAX},
        {R"("9223372036854775807")", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {R"("-9223372036854775808")", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {R"("9223372036854775808")", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"7.0", std::nullopt},
        {"1e3", std::nullopt},
        {R"(" 7")", std::nullopt},
        {R"("7 ")", std::nullopt},
        {R"("+")", std::nullopt},
        {R"("-")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("+-1")", std::nullopt},
        {R"("--1")", std::nullopt},
        {R"("0x10")", std::nullopt},
        {R"("٣")", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[7]", std::nullopt},
        {R"({"units":7})", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto read = invest::api::read_int(json::parse(text));
        // optional() is empty both for an absent and for an unreadable value, so the state is
        // compared separately below.
        EXPECT_EQ(read.optional(), expected) << text;
        // Only null is absent: anything else there that is no whole number is unreadable.
        EXPECT_EQ(read.found, expected ? Found::value : text == "null" ? Found::absent : Found::unreadable) << text;
    }
}

}  // namespace
}  // namespace korvelin
