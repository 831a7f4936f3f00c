/*
 * Follows values and failures through Result, Status and the macros that pass them up. Small
 * functions are chained so that a failure starts at the bottom and is read at the top, where its
 * message, any prefix added by context and its numeric code must all have arrived.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

namespace korvelin {
namespace {

Result<int> half(int x) {
    if (x % 2 != 0) return fail("нечётное: " + std::to_string(x));
    return x / 2;
}

Result<int> quarter(int x) {
    // KRV_TRY leaves quarter with the failure of half, or else binds the value. For 12 it goes 6,
    // then 3; for 6 the first call gives 3 and the second fails with "нечётное: 3".
    KRV_TRY(int h, half(x));
    KRV_TRY(int q, half(h));
    return q;
}

TEST(Result, PassesValuesAndFirstErrorThrough) {
    EXPECT_EQ(*quarter(12), 3);
    auto r = quarter(6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "нечётное: 3");
    EXPECT_EQ(std::move(r).context("база: ").error(), "база: нечётное: 3");
}

TEST(Result, VoidResultCarriesOnlyTheError) {
    Status ok;
    EXPECT_TRUE(ok.ok());
    Status bad = fail("x");
    EXPECT_EQ(bad.error(), "x");
}

Status refused(int code) { return Error{"отказ", code}; }

// The failure crosses from a Status into a Result<int> here and back into a Status in passed_on,
// so the code has to survive both conversions.
Result<int> after_refusal(int code) {
    KRV_CHECK(refused(code));
    return 1;
}

Status passed_on(int code) {
    KRV_TRY(int unused, after_refusal(code));
    (void)unused;
    return {};
}

// The code of a failure reaches whoever reads it, through every way errors travel.
TEST(Result, CodeTravelsWithTheMessage) {
    const Status direct = refused(19);
    EXPECT_EQ(direct.failure().code, 19);
    const Status passed = passed_on(2067);
    EXPECT_EQ(passed.error(), "отказ");
    EXPECT_EQ(passed.failure().code, 2067);
    const Status prefixed = passed_on(787).context("база: ");
    EXPECT_EQ(prefixed.error(), "база: отказ");
    EXPECT_EQ(prefixed.failure().code, 787);
    const Result<int> typed = after_refusal(275).context("справочник: ");
    EXPECT_EQ(typed.error(), "справочник: отказ");
    EXPECT_EQ(typed.failure().code, 275);
    // A failure made from text alone has code 0.
    EXPECT_EQ(fail("без кода").code, 0);
}

}  // namespace
}  // namespace korvelin
