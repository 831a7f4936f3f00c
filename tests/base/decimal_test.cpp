/*
 * Pins the behaviour of Decimal, a sign, a mantissa of up to 96 bits and a scale of 0 to 28, with
 * fixed inputs and the exact results they must give. Operands mostly go from text through dec(),
 * the operation under test returns a Decimal or a Result, and to_string() or text_of() turns the
 * outcome back into text. Comparing text pins the scale as well as the value, since 2.50 and 2.5
 * are equal as numbers. The tests share no mutable state, and many inputs sit at the edge where a
 * result just fits, loses a place or fails.
 */
#include "base/decimal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>

namespace korvelin {
namespace {

constexpr const char* kMax = "79228162514264337593543950335";  // 2^96 - 1

// Reads an operand that should be valid. A bad text records a failure and gives a default Decimal,
// so the test goes on to its other cases and no failed Result is dereferenced.
Decimal dec(std::string_view text) {
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.ok()) << text << ": " << (d.ok() ? "" : d.error());
    return d.ok() ? *d : Decimal{};
}

// A text read and the text it should give back.
struct InOut {
    const char* in;
    const char* out;
};

std::string text_of(const Result<Decimal>& r) { return r.ok() ? r->to_string() : "error: " + r.error(); }

TEST(Decimal, ParseAndFormatKeepTheWrittenScale) {
    struct Case {
        const char* in;
        const char* out;
        std::uint32_t scale;
    };
    // The scale is the count of digits written after the point, trailing zeros included. Leading
    // zeros, a plus sign and underscores between digits leave no trace in the output, and ".5" and
    // "5." are both accepted.
    const Case cases[] = {
        {.in = "16.00", .out = "16.00", .scale = 2},
        {.in = "100", .out = "100", .scale = 0},
        {.in = "-1500.00", .out = "-1500.00", .scale = 2},
        {.in = "+7", .out = "7", .scale = 0},
        {.in = "0.5", .out = "0.5", .scale = 1},
        {.in = ".5", .out = "0.5", .scale = 1},
        {.in = "5.", .out = "5", .scale = 0},
        {.in = "1_000", .out = "1000", .scale = 0},
        {.in = "1_000.5_0", .out = "1000.50", .scale = 2},
        {.in = "0000.10", .out = "0.10", .scale = 2},
        {.in = "0.05", .out = "0.05", .scale = 2},
        {.in = "-0.00", .out = "0.00", .scale = 2},
        {.in = kMax, .out = kMax, .scale = 0},
        {.in = "-79228162514264337593543950335", .out = "-79228162514264337593543950335", .scale = 0},
        {.in = "7.9228162514264337593543950335", .out = "7.9228162514264337593543950335", .scale = 28},
        {.in = "0.0000000000000000000000000001", .out = "0.0000000000000000000000000001", .scale = 28},
    };
    for (const auto& c : cases) {
        Decimal d = dec(c.in);
        EXPECT_EQ(d.to_string(), c.out) << c.in;
        EXPECT_EQ(d.scale(), c.scale) << c.in;
    }
    EXPECT_FALSE(dec("-0.00").is_negative());
}

TEST(DecimalParse, RefusesWithTheReaderReasons) {
    struct Case {
        const char* in;
        const char* reason;
    };
    // The reason depends on what is there: a lone sign counts as empty, a lone point as having no
    // digits. A second sign, a space, an exponent and an underscore with no digit before it are
    // unknown characters, as is a digit outside ASCII. The last row has a whole part that fits,
    // but .5 after the odd 335 rounds up to 2^96 and overflows.
    const Case cases[] = {
        {"", "Invalid decimal: empty"},
        {"-", "Invalid decimal: empty"},
        {"+", "Invalid decimal: empty"},
        {".", "Invalid decimal: no digits found"},
        {"-.", "Invalid decimal: no digits found"},
        {"1.2.3", "Invalid decimal: two decimal points"},
        {"..1", "Invalid decimal: two decimal points"},
        {"1-2", "Invalid decimal: unknown character"},
        {"--1", "Invalid decimal: unknown character"},
        {"+-1", "Invalid decimal: unknown character"},
        {"1 000", "Invalid decimal: unknown character"},
        {" 1", "Invalid decimal: unknown character"},
        {"1 ", "Invalid decimal: unknown character"},
        {"1,5", "Invalid decimal: unknown character"},
        {"1e5", "Invalid decimal: unknown character"},
        {"_1", "Invalid decimal: unknown character"},
        {"._1", "Invalid decimal: unknown character"},
        {"0x10", "Invalid decimal: unknown character"},
        {"١", "Invalid decimal: unknown character"},
        {"79228162514264337593543950336", "Invalid decimal: overflow from too many digits"},
        {"-100000000000000000000000000000", "Invalid decimal: overflow from too many digits"},
        {"79228162514264337593543950335.5", "Invalid decimal: overflow from too many digits"},
    };
    for (const auto& c : cases) {
        auto r = Decimal::parse(c.in);
        ASSERT_FALSE(r.ok()) << c.in << " read as " << r->to_string();
        EXPECT_EQ(r.error(), c.reason) << c.in;
    }
}

TEST(DecimalParse, ExcessFractionalDigitsRoundHalfToEven) {
    // The tail past the kept digits is judged as a whole. With a lone 5 in the 29th place, the
    // 28th decides: an even 0 stays and 1 becomes 2, while a later nonzero digit breaks the tie
    // upward. For 12345678901234567890.1234567895 only nine places fit, and 789|5 goes to 790. For
    // 7.92281625142643375935439503355, rounding ...50335|5 would give 2^96, so ...5033|55 is
    // rounded from the original digits and gives ...5034.
    const InOut cases[] = {
        // 29 fractional digits: the 29th is rounded away.
        {"1.00000000000000000000000000005", "1.0000000000000000000000000000"},
        {"1.00000000000000000000000000015", "1.0000000000000000000000000002"},
        {"1.000000000000000000000000000050001", "1.0000000000000000000000000001"},
        {"1.000000000000000000000000000049999", "1.0000000000000000000000000000"},
        {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"-0.000000000000000000000000000049", "0.0000000000000000000000000000"},
        {"-0.00000000000000000000000000015", "-0.0000000000000000000000000002"},
        // The mantissa fills 96 bits before scale 28.
        {"12345678901234567890.123456789012", "12345678901234567890.123456789"},
        {"12345678901234567890.1234567895", "12345678901234567890.123456790"},
        {"79228162514264337593543950334.5", "79228162514264337593543950334"},
        {"79228162514264337593543950334.51", kMax},
        // 2^96 - 1 at scale 28 rounds up past 96 bits: one place fewer instead.
        {"7.92281625142643375935439503355", "7.922816251426433759354395034"},
        {"7.922816251426433759354395033550000000001", "7.922816251426433759354395034"},
        {"7.92281625142643375935439503350000000001", "7.9228162514264337593543950335"},
    };
    for (const auto& c : cases) {
        auto r = Decimal::parse(c.in);
        EXPECT_EQ(text_of(r), c.out) << c.in;
    }
}

TEST(DecimalParse, ScientificAndEither) {
    // The exponent shifts the scale: 1.20e1 is mantissa 120 at scale 2 - 1 = 1, so 12.0. A
    // positive exponent beyond the written places appends zeros, which makes 1e29 too large while
    // 0e50 is still 0. A result that needs more than 28 places rounds half to even, so 5e-29 gives
    // 0, 15e-29 gives 2 in the last place, and a hugely negative exponent gives zero, not an
    // error. Text without an exponent is refused here.
    const InOut cases[] = {
        {"1.2E2", "120"},
        {"1.5e-3", "0.0015"},
        {"1.20e1", "12.0"},
        {"-2e0", "-2"},
        {"2.5E+1", "25"},
        {"0e50", "0"},
        {"1e28", "10000000000000000000000000000"},
        {"1e-28", "0.0000000000000000000000000001"},
        {"1e-29", "0.0000000000000000000000000000"},
        {"5e-29", "0.0000000000000000000000000000"},
        {"15e-29", "0.0000000000000000000000000002"},
        {"1e-99999999999999999999", "0.0000000000000000000000000000"},
        {"1e", "error: Invalid decimal: scientific notation"},
        {"1e+", "error: Invalid decimal: scientific notation"},
        {"1e5.5", "error: Invalid decimal: scientific notation"},
        {"1E2E3", "error: Invalid decimal: scientific notation"},
        {"1.5", "error: Invalid decimal: scientific notation"},
        {"e5", "error: Invalid decimal: empty"},
        {"1..2e1", "error: Invalid decimal: two decimal points"},
        {"1e29", "error: Invalid decimal: overflow from too many digits"},
        {"7.9228162514264337593543950336e28", "error: Invalid decimal: overflow from too many digits"},
        {"1e99999999999999999999", "error: Invalid decimal: overflow from too many digits"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(Decimal::parse_scientific(c.in)), c.out) << c.in;

    // parse_any() takes both notations, and its errors for bad plain text are those of parse(),
    // not the scientific one.
    EXPECT_EQ(text_of(Decimal::parse_any("1.50")), "1.50");
    EXPECT_EQ(text_of(Decimal::parse_any("1.2E2")), "120");
    EXPECT_EQ(text_of(Decimal::parse_any("1x")), "error: Invalid decimal: unknown character");
    EXPECT_EQ(text_of(Decimal::parse_any("")), "error: Invalid decimal: empty");
}

TEST(DecimalRounding, HalfToEvenTable) {
    struct Case {
        const char* in;
        std::uint32_t places;
        const char* out;
    };
    // 0.135 to two places splits 135 into 13|5; 13 is odd, so the tie goes to 14, whereas 0.125
    // stays at 12. All dropped digits count: 0.1251 is above the half. A carry may lengthen the
    // number, as 9.995 to 10.00, and a scale already within the asked places is left alone, so 7
    // is not padded to 7.00.
    const Case cases[] = {
        {.in = "0.125", .places = 2, .out = "0.12"},
        {.in = "0.135", .places = 2, .out = "0.14"},
        {.in = "2.665", .places = 2, .out = "2.66"},
        {.in = "2.675", .places = 2, .out = "2.68"},
        {.in = "-0.125", .places = 2, .out = "-0.12"},
        {.in = "-0.135", .places = 2, .out = "-0.14"},
        {.in = "0.1251", .places = 2, .out = "0.13"},
        {.in = "0.1249999", .places = 2, .out = "0.12"},
        {.in = "0.005", .places = 2, .out = "0.00"},
        {.in = "0.015", .places = 2, .out = "0.02"},
        {.in = "-0.004", .places = 2, .out = "0.00"},
        {.in = "9.995", .places = 2, .out = "10.00"},
        {.in = "0.999", .places = 2, .out = "1.00"},
        {.in = "1.5", .places = 0, .out = "2"},
        {.in = "2.5", .places = 0, .out = "2"},
        {.in = "-2.5", .places = 0, .out = "-2"},
        {.in = "-3.5", .places = 0, .out = "-4"},
        {.in = "99.5", .places = 0, .out = "100"},
        {.in = "7", .places = 2, .out = "7"},
        {.in = "1.5", .places = 3, .out = "1.5"},
        {.in = "0.4999999999999999999999999999", .places = 0, .out = "0"},
        {.in = "0.5000000000000000000000000001", .places = 0, .out = "1"},
        {.in = "0.5000000000000000000000000000", .places = 0, .out = "0"},
        {.in = "1.5000000000000000000000000000", .places = 0, .out = "2"},
        {.in = "7.9228162514264337593543950335", .places = 0, .out = "8"},
        {.in = "7.9228162514264337593543950335", .places = 27, .out = "7.922816251426433759354395034"},
        {.in = "79228162514264337593543950.335", .places = 2, .out = "79228162514264337593543950.34"},
    };
    for (const auto& c : cases) {
        Decimal r = dec(c.in).round_dp(c.places);
        EXPECT_EQ(r.to_string(), c.out) << c.in << " to " << c.places;
    }
    EXPECT_FALSE(dec("-0.004").round_dp(2).is_negative());
}

// Unlike round_dp(), rescale() gives exactly the asked scale, so it may have to append zeros and
// can fail. 8 at 28 places would need mantissa 8 * 10^28, above 2^96 - 1 (about 7.92 * 10^28),
// while 1 fits. At 29 places the scale error is reported, though 10^29 would not fit either.
TEST(DecimalRounding, RescaleRoundsDownAndPadsUp) {
    EXPECT_EQ(text_of(dec("5").rescale(2)), "5.00");
    EXPECT_EQ(dec("5").rescale(2)->mantissa(), 500u);
    EXPECT_EQ(text_of(dec("1.005").rescale(2)), "1.00");
    EXPECT_EQ(text_of(dec("2.675").rescale(2)), "2.68");
    EXPECT_EQ(text_of(dec("2.675").rescale(0)), "3");
    EXPECT_EQ(text_of(dec("1").rescale(28)), "1.0000000000000000000000000000");
    EXPECT_EQ(text_of(dec("8").rescale(28)), "error: число слишком большое");
    EXPECT_EQ(text_of(dec(kMax).rescale(1)), "error: число слишком большое");
    EXPECT_EQ(text_of(dec("1").rescale(29)), "error: больше 28 знаков после запятой");
}

TEST(DecimalRounding, WholeUnitsMidpointAwayFromZero) {
    // Ties go away from zero on both sides, 6.5 to 7 and -6.5 to -7, and 2.5 gives 3 where
    // round_dp(0) gives 2. The kMax row has scale 0 and so nothing to round; it must come back as
    // it is.
    const InOut cases[] = {
        {"0.5", "1"},        {"-0.5", "-1"},     {"6.5", "7"},        {"2.5", "3"},
        {"2.4999", "2"},     {"-2.4999", "-2"},  {"-6.5", "-7"},      {"0.49", "0"},
        {"-0.49", "0"},      {"312000.15", "312000"}, {"7", "7"},     {"-7.000", "-7"},
        {"0.0000000000000000000000000005", "0"},
        {"0.5000000000000000000000000000", "1"},
        {"7.9228162514264337593543950335", "8"},
        {"-7922816251426433759354395033.5", "-7922816251426433759354395034"},
        {kMax, kMax},
    };
    for (const auto& c : cases) {
        Decimal r = dec(c.in).round_half_away();
        EXPECT_EQ(r.to_string(), c.out) << c.in;
        EXPECT_EQ(r.scale(), 0u) << c.in;
    }
    EXPECT_FALSE(dec("-0.49").round_half_away().is_negative());
}

TEST(DecimalRounding, FloorGoesTowardMinusInfinity) {
    // Floor differs from truncation only for negatives with a nonzero fraction: -0.5 and even one
    // unit in the 28th place below zero give -1, while -2.00 stays -2. The step down still fits 96
    // bits, because a value with a fraction has a whole part of at most a tenth of the maximum.
    const InOut cases[] = {
        {"131000.6", "131000"}, {"-0.5", "-1"},  {"-2", "-2"},     {"-2.00", "-2"},
        {"0.5", "0"},           {"0.999", "0"},  {"-0.001", "-1"}, {"87000.40", "87000"},
        {"0.0000000000000000000000000001", "0"},
        {"-0.0000000000000000000000000001", "-1"},
        {"-7922816251426433759354395033.5", "-7922816251426433759354395034"},
        {kMax, kMax},
    };
    for (const auto& c : cases) {
        Decimal r = dec(c.in).floor();
        EXPECT_EQ(r.to_string(), c.out) << c.in;
        EXPECT_EQ(r.scale(), 0u) << c.in;
    }
}

TEST(Decimal, NormalizeDropsTrailingFractionZerosOnly) {
    EXPECT_EQ(dec("100.0000").normalize().to_string(), "100");
    EXPECT_EQ(dec("-1.50").normalize().to_string(), "-1.5");
    EXPECT_EQ(dec("0.000").normalize().to_string(), "0");
    EXPECT_EQ(dec("10").normalize().to_string(), "10");
    EXPECT_EQ(dec("0.616425").normalize().to_string(), "0.616425");
}

TEST(Decimal, EqualityOrderAndHashAcrossScales) {
    EXPECT_EQ(dec("100.0"), dec("100.00"));
    // Equal numbers must hash alike whatever their scale, or an unordered set could keep 1.0 and
    // 1.00 as two keys. The pairs here have different mantissas for the same value, so a hash over
    // the raw parts would fail.
    EXPECT_EQ(dec("100.0").hash(), dec("100.00").hash());
    EXPECT_EQ(dec("100").hash(), dec("100.0000000000000000000000000").hash());
    EXPECT_EQ(dec("0"), dec("-0.000"));
    EXPECT_EQ(dec("0").hash(), dec("-0.000").hash());
    EXPECT_EQ(std::hash<Decimal>{}(dec("-2.50")), std::hash<Decimal>{}(dec("-2.5")));
    EXPECT_NE(dec("100.01"), dec("100.1"));
    EXPECT_NE(dec("1"), dec("-1"));

    EXPECT_LT(dec("1.5"), dec("1.50001"));
    EXPECT_LT(dec("-2"), dec("-1.999"));
    EXPECT_LT(dec("-0.01"), dec("0"));
    // Bringing both sides to scale 1 would take kMax past 96 bits, so the comparison has to be
    // right even when the aligned value does not fit a mantissa.
    EXPECT_GT(dec(kMax), dec("7922816251426433759354395033.5"));
    EXPECT_LT(dec("0.0000000000000000000000000001"), dec("0.000000000000000000000000001"));
    EXPECT_EQ(dec("2.50") <=> dec("2.5"), std::strong_ordering::equal);

    std::unordered_set<Decimal> set{dec("1.0"), dec("1.00"), dec("1"), dec("-0"), dec("0.0")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Decimal, SignAbsNeg) {
    EXPECT_EQ(dec("-1.5").sign(), -1);
    EXPECT_EQ(dec("0.00").sign(), 0);
    EXPECT_EQ(dec("0.01").sign(), 1);
    EXPECT_EQ(dec("-1.50").abs().to_string(), "1.50");
    EXPECT_EQ((-dec("1.50")).to_string(), "-1.50");
    EXPECT_EQ((-dec("-1.50")).to_string(), "1.50");
    EXPECT_FALSE((-dec("0.00")).is_negative());
}

TEST(DecimalArithmetic, AddAndSubKeepTheLargerScale) {
    auto sum = [](const char* a, const char* b) { return text_of(dec(a).add(dec(b))); };
    auto diff = [](const char* a, const char* b) { return text_of(dec(a).sub(dec(b))); };
    EXPECT_EQ(sum("1.5", "2.25"), "3.75");
    EXPECT_EQ(sum("1.50", "1"), "2.50");
    EXPECT_EQ(sum("0.1", "0.2"), "0.3");
    EXPECT_EQ(sum("-5", "3.00"), "-2.00");
    EXPECT_EQ(sum("5", "-5.0"), "0.0");
    EXPECT_EQ(diff("1", "1.01"), "-0.01");
    EXPECT_EQ(diff("-1", "-1.00"), "0.00");
    EXPECT_EQ(diff("0.99", "-0.01"), "1.00");
    EXPECT_FALSE(dec("-1").sub(dec("-1.00"))->is_negative());
    // Sums past 96 bits give up fractional places, rounded half to even.
    EXPECT_EQ(sum("79228162514264337593543950334", "0.5"), "79228162514264337593543950334");
    // The exact sum ...333.5 needs one digit too many; dropping the 5 is a tie, and the odd 333
    // goes to 334. The row before has an even 334, which stays.
    EXPECT_EQ(sum("79228162514264337593543950333", "0.5"), "79228162514264337593543950334");
    EXPECT_EQ(sum("79228162514264337593543950334", "0.4"), "79228162514264337593543950334");
    EXPECT_EQ(sum("7922816251426433759354395033.4", "0.09"), "7922816251426433759354395033.5");
    // The exact sum ends in 33.55. At one place the mantissa ...50335|5 would round to 2^96, so
    // both places go at once and .55 rounds 33 up to 34.
    EXPECT_EQ(sum("7922816251426433759354395033.5", "0.05"), "7922816251426433759354395034");
    EXPECT_EQ(sum("792281625142643375935439503.35", "792281625142643375935439503.35"),
              "1584563250285286751870879006.7");
    EXPECT_EQ(sum("792281625142643375935439503.35", "0.1"), "792281625142643375935439503.4");
    EXPECT_EQ(sum("792281625142643375935439503.35", "0.11"), "792281625142643375935439503.5");
    EXPECT_EQ(sum("0.0000000000000000000000000001", "1"), "1.0000000000000000000000000001");
    EXPECT_EQ(sum("0.0000000000000000000000000001", "10"), "10.000000000000000000000000000");
}

TEST(DecimalArithmetic, MultiplyIsExactUntilItMustRound) {
    auto product = [](const char* a, const char* b) { return text_of(dec(a).mul(dec(b))); };
    EXPECT_EQ(product("1.5", "2.25"), "3.375");
    EXPECT_EQ(product("-0.5", "0.5"), "-0.25");
    EXPECT_EQ(product("-0.5", "-0.50"), "0.250");
    EXPECT_EQ(product("0.00", "-7"), "0.00");
    EXPECT_FALSE(dec("0.00").mul(dec("-7"))->is_negative());
    EXPECT_EQ(product("90.5", "10"), "905.0");
    // Scale 56 comes back to 28, rounded once.
    EXPECT_EQ(product("0.1234567890123456789012345678", "0.1234567890123456789012345678"),
              "0.0152415787532388367504953515");
    EXPECT_EQ(product("0.0000000000000000000000000001", "0.0000000000000000000000000001"),
              "0.0000000000000000000000000000");
    EXPECT_EQ(product("0.0000000000000015", "0.0000000000000001"), "0.0000000000000000000000000000");
    EXPECT_EQ(product("0.00000000000000015", "0.0000000000000001"), "0.0000000000000000000000000000");
    EXPECT_EQ(product("0.0000000000000025", "0.00000000000001"), "0.0000000000000000000000000000");
    EXPECT_EQ(product("0.0000000000000035", "0.00000000000001"), "0.0000000000000000000000000000");
    // The exact product is 15 * 10^-29, one and a half units of the 28th place; the tie goes to
    // the even 2. The next row is two and a half units and also gives 2, while the four rows above
    // are below half a unit.
    EXPECT_EQ(product("0.000000000000015", "0.00000000000001"), "0.0000000000000000000000000002");
    EXPECT_EQ(product("0.000000000000025", "0.00000000000001"), "0.0000000000000000000000000002");
    // Digit-by-digit rounding would give ...130 here (13052 -> 1305 -> 130).
    EXPECT_EQ(product("251470915079387989195953.85678", "34"), "8550011112699191632662431.131");
    EXPECT_EQ(product(kMax, "0.5"), "39614081257132168796771975168");
    EXPECT_EQ(product(kMax, "1.0000000000000000000000000000"), kMax);
}

TEST(DecimalArithmetic, RateWith28DigitsTimesTenToTheSeventeenth) {
    const Decimal big = dec("100000000000000000");  // 10^17
    // The product keeps every digit of the rate: rounding is not even needed.
    EXPECT_EQ(text_of(dec("0.1234567890123456789012345678").mul(big)), "12345678901234567.890123456780");
    EXPECT_EQ(text_of(dec("9.999999999999999999999999999").mul(big)), "999999999999999999.9999999999");
    EXPECT_EQ(text_of(dec("-7.922816251426433759354395033").mul(big)), "-792281625142643375.93543950330");
    // A whole part past 96 bits is a clean error.
    EXPECT_EQ(text_of(dec("792281625142.6433759354395034").mul(big)), "error: число слишком большое");
    // The limit lies between the last digits 3 and 4 of the rate: times 10^17 they give ...330,
    // which fits, and ...340, which is above ...335. The row after lands on the maximum itself.
    EXPECT_EQ(text_of(dec("792281625142.6433759354395033").mul(big)), "79228162514264337593543950330");
    EXPECT_EQ(text_of(dec("792281625142.64337593543950335").mul(big)), "79228162514264337593543950335");
}

TEST(DecimalArithmetic, DivideToTwentyEightSignificantDigits) {
    auto quotient = [](const char* a, const char* b) { return text_of(dec(a).div(dec(b))); };
    // Digits are produced until the quotient has 28 significant digits or the scale reaches 28,
    // then rounded once. So 1 / 3 has 28 threes, 10 / 3 has 27 after the point, and 1 / 300 gets
    // just 26 because the leading zeros use up two places.
    EXPECT_EQ(quotient("1", "3"), "0.3333333333333333333333333333");
    EXPECT_EQ(quotient("2", "3"), "0.6666666666666666666666666667");
    EXPECT_EQ(quotient("-2", "3"), "-0.6666666666666666666666666667");
    EXPECT_EQ(quotient("10", "3"), "3.333333333333333333333333333");
    EXPECT_EQ(quotient("1", "7"), "0.1428571428571428571428571429");
    EXPECT_EQ(quotient("1", "300"), "0.0033333333333333333333333333");
    EXPECT_EQ(quotient("12345.6789", "0.0007"), "17636684.14285714285714285714");
    EXPECT_EQ(quotient("1", "8"), "0.125");
    // An exact quotient keeps at least as many places as the dividend has beyond the divisor: 1.00
    // / 1 starts at scale 2 and stays 1.00, while 6 / 2.0 starts at 0 and gives 3.
    EXPECT_EQ(quotient("1.00", "1"), "1.00");
    EXPECT_EQ(quotient("6", "2.0"), "3");
    EXPECT_EQ(quotient("61.6425", "100"), "0.616425");
    EXPECT_EQ(quotient("100.0000", "1"), "100.0000");
    EXPECT_EQ(quotient("0", "-5"), "0");
    EXPECT_EQ(quotient("1", "2"), "0.5");
    EXPECT_EQ(quotient("5", "2"), "2.5");
    EXPECT_EQ(quotient("3", "-0.25"), "-12");
    // Divisors past 64 bits.
    EXPECT_EQ(quotient("100000000000000000000", "30000000000000000000001"), "0.0033333333333333333333332222");
    // The divisor is 2^64 + 1, so the quotient lies just under 2^32 and has ten digits before the
    // point, leaving 18 after it.
    EXPECT_EQ(quotient(kMax, "18446744073709551617"), "4294967295.999999999767169356");
    EXPECT_EQ(quotient("-7", "12345678901234567890123"), "-0.0000000000000000000005670000");
    EXPECT_EQ(quotient("1", kMax), "0.0000000000000000000000000000");
    EXPECT_EQ(quotient(kMax, kMax), "1");
    EXPECT_EQ(quotient(kMax, "1"), kMax);
}

TEST(DecimalOverflow, EveryPathReturnsAnError) {
    const Decimal max = dec(kMax);
    const Decimal min = dec("-79228162514264337593543950335");
    const std::string overflow = "error: число слишком большое";
    EXPECT_EQ(text_of(max.add(dec("1"))), overflow);
    // The exact sum ends in 335.5; the tie goes from the odd 335 to 336, which is 2^96 and no
    // longer fits. Adding 0.5 to ...334 succeeds instead, because that tie stays at the even 334.
    EXPECT_EQ(text_of(max.add(dec("0.5"))), overflow);
    EXPECT_EQ(text_of(max.add(max)), overflow);
    EXPECT_EQ(text_of(min.sub(dec("1"))), overflow);
    EXPECT_EQ(text_of(min.add(min)), overflow);
    EXPECT_EQ(text_of(max.sub(min)), overflow);
    EXPECT_EQ(text_of(max.mul(dec("2"))), overflow);
    EXPECT_EQ(text_of(max.mul(max)), overflow);
    EXPECT_EQ(text_of(min.mul(max)), overflow);
    EXPECT_EQ(text_of(max.mul(dec("1.0000000000000000000000000001"))), overflow);
    EXPECT_EQ(text_of(max.div(dec("0.5"))), overflow);
    EXPECT_EQ(text_of(max.div(dec("0.0000000000000000000000000001"))), overflow);
    EXPECT_EQ(text_of(min.div(dec("-0.1"))), overflow);
    EXPECT_EQ(text_of(max.div(dec("0.99999999999999999999999999"))), overflow);
    EXPECT_EQ(text_of(max.rescale(1)), overflow);
    EXPECT_EQ(text_of(Decimal::from_parts(false, (static_cast<unsigned __int128>(1) << 96), 0)), overflow);
    // from_parts() does not trade places for size: this mantissa at scale 28 is a value of only
    // about 3.4 * 10^10, yet it is refused, not rounded.
    EXPECT_EQ(text_of(Decimal::from_parts(true, ~static_cast<unsigned __int128>(0), 28)), overflow);
    EXPECT_EQ(text_of(Decimal::from_parts(false, 1, 29)), "error: больше 28 знаков после запятой");
    EXPECT_EQ(text_of(Decimal::from_parts(true, (static_cast<unsigned __int128>(1) << 96) - 1, 28)),
              "-7.9228162514264337593543950335");
}

TEST(DecimalArithmetic, DivisionByZeroFails) {
    EXPECT_EQ(text_of(dec("1").div(dec("0"))), "error: деление на ноль");
    EXPECT_EQ(text_of(dec("0").div(dec("0.00"))), "error: деление на ноль");
    EXPECT_EQ(text_of(dec(kMax).div(Decimal{})), "error: деление на ноль");
}

TEST(Decimal, IntegerAndDoubleViews) {
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Decimal::from_kopecks(-150).to_string(), "-1.50");
    // The smallest int64_t has a magnitude of 2^63, which int64_t cannot hold as a positive
    // number, so the magnitude must not be taken by negating in that type. mantissa_i64() has to
    // put the sign back before it judges the range.
    EXPECT_EQ(Decimal::from_kopecks(kMin64).to_string(), "-92233720368547758.08");
    EXPECT_EQ(Decimal::from_kopecks(kMin64).mantissa_i64(), kMin64);
    EXPECT_EQ(Decimal::from_int(kMin64).to_string(), "-9223372036854775808");
    EXPECT_EQ(Decimal::from_int(kMax64).mantissa_i64(), kMax64);
    EXPECT_EQ(Decimal::from_int(0).to_string(), "0");
    EXPECT_EQ(dec("9223372036854775808").mantissa_i64(), std::nullopt);
    EXPECT_EQ(dec("-9223372036854775809").mantissa_i64(), std::nullopt);
    EXPECT_EQ(dec("-12.99").trunc_i64(), -12);
    EXPECT_EQ(dec("12.99").trunc_i64(), 12);
    // The fraction is cut toward zero before the range matters, so .9 beyond either end still
    // fits, whereas the floor of the negative one would be out of range.
    EXPECT_EQ(dec("9223372036854775807.9").trunc_i64(), kMax64);
    EXPECT_EQ(dec("-9223372036854775808.9").trunc_i64(), kMin64);
    EXPECT_EQ(dec("9223372036854775808.0").trunc_i64(), std::nullopt);
    EXPECT_EQ(dec(kMax).trunc_i64(), std::nullopt);
    // The comparison is exact, with no tolerance, so the conversion has to land on the very double
    // that the literal stands for.
    EXPECT_EQ(dec("0.1").to_double(), 0.1);
    EXPECT_EQ(dec("-1234.5678").to_double(), -1234.5678);
    EXPECT_EQ(dec(kMax).to_double(), 79228162514264337593543950335.0);
    EXPECT_EQ(dec("0.0000000000000000000000000001").to_double(), 1e-28);
}

}  // namespace
}  // namespace korvelin
