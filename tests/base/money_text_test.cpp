/*
 * Checks three ways a decimal amount leaves the program: as text with two places, as a 64-bit
 * count of kopecks, and as rouble text through a table of rates. All of them round half to even,
 * and the cases sit on ties and on the edges of the number ranges. An amount that cannot be
 * represented must come back as an error or as no text, not as a wrapped number.
 */
#include "notation/money.hpp"
#include "statement/kopecks.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korvelin {
namespace {

Decimal dec(std::string_view text) {
    // A bad literal is reported here and the test goes on with a default Decimal. ASSERT_TRUE
    // would not compile, since it returns nothing from a function that has a result.
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.ok()) << text;
    return d.ok() ? *d : Decimal{};
}

TEST(MoneyText, TwoPlacesHalfToEven) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A tie goes to the even last digit: 0.125 gives 0.12, but 0.135 gives 0.14. What rounds to
    // zero loses its minus, so -0.005 is "0.00". The 29-digit case is 2^96 - 1, so its ".00"
    // cannot come from multiplying a 96-bit number by 100.
    const Case cases[] = {
        {"0.125", "0.12"},   {"0.135", "0.14"},     {"2.665", "2.66"},        {"2.675", "2.68"},
        {"-0.125", "-0.12"}, {"-0.004", "0.00"},    {"-0.005", "0.00"},       {"-0.006", "-0.01"},
        {"1234.5", "1234.50"}, {"-0.5", "-0.50"},   {"7", "7.00"},            {"1000000", "1000000.00"},
        {"0", "0.00"},       {"-0.000", "0.00"},    {"9.995", "10.00"},       {"-9.995", "-10.00"},
        {"16.00", "16.00"},  {"0.05", "0.05"},      {"0.0000000000000000000000000001", "0.00"},
        {"79228162514264337593543950335", "79228162514264337593543950335.00"},
        {"79228162514264337593543950.335", "79228162514264337593543950.34"},
    };
    for (const auto& c : cases) EXPECT_EQ(notation::money_text(dec(c.in)), c.out) << c.in;
}

TEST(MoneyText, ToKopecksRoundsThenCounts) {
    struct Case {
        const char* in;
        std::int64_t kopecks;
    };
    // Rounding to two places comes before counting: 0.015 becomes 0.02, then 2. The last case is
    // one kopeck further from zero than the largest positive count, so a check on the absolute
    // value against the maximum would refuse it wrongly.
    const Case cases[] = {
        {"10", 1000},
        {"0.005", 0},
        {"0.015", 2},
        {"-1.005", -100},
        {"0.999", 100},
        {"-0.004", 0},
        {"5", 500},
        {"-1500.5", -150050},
        {"92233720368547758.07", std::numeric_limits<std::int64_t>::max()},
        {"92233720368547758.065", 9223372036854775806},
        {"-92233720368547758.08", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        auto k = statement::to_kopecks(dec(c.in));
        ASSERT_TRUE(k.ok()) << c.in << ": " << k.error();
        EXPECT_EQ(*k, c.kopecks) << c.in;
    }
}

TEST(MoneyText, ToKopecksRefusesWhatDoesNotFit64Bits) {
    // 10^17 roubles are 10^19 kopecks, which an unsigned 64-bit number would hold but a signed one
    // does not. The 29-digit amounts would already overflow 96 bits when multiplied by 100, so
    // that step has to be refused as well.
    const char* too_large[] = {
        "100000000000000000",  // 10^17 roubles
        "92233720368547758.08",
        "92233720368547758.075",  // rounds up past the limit
        "-92233720368547758.09",
        "79228162514264337593543950335",
        "-79228162514264337593543950335",
        "7922816251426433759354395033.5",
    };
    for (const char* in : too_large) {
        auto k = statement::to_kopecks(dec(in));
        // The message reads *k only when the assertion fails, which is when k does hold a value.
        ASSERT_FALSE(k.ok()) << in << " gave " << *k;
        EXPECT_EQ(k.error(), "сумма слишком большая") << in;
    }
}

TEST(MoneyText, RubTextMultipliesByTheExactRateThenRoundsOnce) {
    const std::map<std::string, Decimal> rates{
        {"USD", dec("90.5")}, {"EUR", dec("33.335")}, {"CNY", dec("0.616425")}};
    EXPECT_EQ(notation::rub_text(rates, "USD", dec("10")), "905.00");
    // Codes are matched exactly as written: "usd" finds no rate and, like an absent currency,
    // gives no text.
    EXPECT_EQ(notation::rub_text(rates, "usd", dec("10")), std::nullopt);
    EXPECT_EQ(notation::rub_text(rates, "GBP", dec("10")), std::nullopt);
    // -0.01 x 90.5 = -0.905, a tie that goes to the even -0.90.
    EXPECT_EQ(notation::rub_text(rates, "USD", dec("-0.01")), "-0.90");
    // 3 x 33.335 = 100.005: rounded once on the product, not per factor.
    EXPECT_EQ(notation::rub_text(rates, "EUR", dec("3")), "100.00");
    EXPECT_EQ(notation::rub_text(rates, "CNY", dec("100")), "61.64");
    // A product past 96 bits has no rouble text rather than a wrong one.
    EXPECT_EQ(notation::rub_text(rates, "USD", dec("79228162514264337593543950335")), std::nullopt);
}

}  // namespace
}  // namespace korvelin
