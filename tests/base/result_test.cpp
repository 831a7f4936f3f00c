#include "base/result.hpp"

#include <gtest/gtest.h>

namespace korvelin {
namespace {

Result<int> half(int x) {
    if (x % 2 != 0) return fail("нечётное: " + std::to_string(x));
    return x / 2;
}

Result<int> quarter(int x) {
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

}  // namespace
}  // namespace korvelin
