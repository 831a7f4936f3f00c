// The extract-lines tool writes its coordinates as printf's "%f" does, through a shorter
// way for the whole tenths the text layer gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "tools/fixed_six.hpp"

namespace korvelin::testing {
namespace {

std::string written(double value) {
    char digits[kFixedSixRoom];
    return std::string(digits, write_fixed_six(value, digits));
}

std::string printed(double value) {
    char digits[kFixedSixRoom];
    const int n = std::snprintf(digits, sizeof digits, "%f", value);
    return std::string(digits, static_cast<std::size_t>(n));
}

TEST(FixedSix, WritesAsPrintfDoes) {
    const double cases[] = {0.0, -0.0, 0.1, -0.1, 0.3, 56.3, 806.0, -806.0, 772.76, 1e9 - 0.1, 1e9, -1e9 - 0.1,
                            123456789.9, 1e15 + 0.5, 1e300, -1e-300, 0.05, 0.25, 2.5e-7, 5e-7, -4.9999999e-7,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    for (const double value : cases) EXPECT_EQ(written(value), printed(value)) << value;
}

// Every tenth as the text layer rounds it (the nearest double to k / 10, or -0.0), over the
// span of any page and far past it, and values near them that are no tenths.
TEST(FixedSix, EveryTenthAndItsNeighboursAsPrintf) {
    for (long long k = -200000; k <= 200000; ++k) {
        const double tenth = static_cast<double>(k) / 10;
        ASSERT_EQ(written(tenth), printed(tenth)) << k;
        const double above = std::nextafter(tenth, 1e300);
        ASSERT_EQ(written(above), printed(above)) << k;
    }
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> span(-2e9, 2e9);
    for (int i = 0; i < 200000; ++i) {
        const double tenth = std::nearbyint(span(random)) / 10;
        ASSERT_EQ(written(tenth), printed(tenth)) << tenth;
        const double any = span(random) / 1e4;
        ASSERT_EQ(written(any), printed(any)) << any;
    }
}

}  // namespace
}  // namespace korvelin::testing
