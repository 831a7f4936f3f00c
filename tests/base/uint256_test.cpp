/*
 * Checks 256-bit arithmetic on 64-bit limbs, the lowest first, against hand-made carry and borrow
 * patterns and against random divisions. The random test builds each dividend from a quotient and
 * a remainder it already knows, then expects division to give both back. Division works in place:
 * the remainder is returned and the quotient is left in the value, so the checks read both.
 */
#include "base/uint256.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvelin {
namespace {

using u128 = unsigned __int128;
constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr u128 kMax128 = ~u128{0};

Uint256 limbs(std::uint64_t l0, std::uint64_t l1, std::uint64_t l2, std::uint64_t l3) {
    Uint256 v;
    v.limb[0] = l0;
    v.limb[1] = l1;
    v.limb[2] = l2;
    v.limb[3] = l3;
    return v;
}

TEST(DecimalWideInteger, ProductOfTheLargestOperands) {
    // (2^128 - 1)^2 = 2^256 - 2^129 + 1
    EXPECT_EQ(Uint256::mul(kMax128, kMax128), limbs(1, 0, kAll - 1, kAll));
    EXPECT_EQ(Uint256::mul(0, kMax128), Uint256{});
}

TEST(DecimalWideInteger, CarriesAndBorrowsRunThroughEveryLimb) {
    EXPECT_EQ(limbs(kAll, kAll, kAll, 0) + Uint256::from(1), limbs(0, 0, 0, 1));
    EXPECT_EQ(limbs(0, 0, 0, 1) - Uint256::from(1), limbs(kAll, kAll, kAll, 0));
    // An equal limb with a borrow coming in must pass the borrow on.
    EXPECT_EQ(limbs(0, 5, 1, 0) - limbs(1, 5, 0, 0), limbs(kAll, kAll, 0, 0));
    EXPECT_EQ(compare(limbs(0, 0, 0, 1), limbs(kAll, kAll, kAll, 0)), 1);
    EXPECT_EQ(compare(limbs(3, 0, 0, 0), limbs(3, 0, 0, 0)), 0);
    EXPECT_EQ(compare(limbs(2, 0, 0, 0), limbs(3, 0, 0, 0)), -1);
}

TEST(DecimalWideInteger, DivisionUndoesMultiplication) {
    std::mt19937_64 rng(7);
    auto random128 = [&rng] { return (static_cast<u128>(rng()) << 64) | rng(); };
    for (int i = 0; i < 5000; ++i) {
        // Shifts of 0 to 127 give divisors of many widths; a shift by 128 would be undefined.
        u128 divisor = random128() >> (i % 128);
        if (i % 5 == 0) divisor |= u128{1} << 127;  // the top bit set
        if (divisor == 0) divisor = 1;
        u128 quotient = random128();
        // Kept below the divisor, so the dividend stays under 2^128 times the divisor and the
        // quotient fits 128 bits.
        u128 remainder = random128() % divisor;
        Uint256 v = Uint256::mul(quotient, divisor) + Uint256::from(remainder);
        u128 got = v.divmod(divisor);
        ASSERT_EQ(got, remainder) << i;
        ASSERT_TRUE(v.fits_u128());
        ASSERT_EQ(v.low_u128(), quotient) << i;
    }
    Uint256 v = limbs(0, 0, 0, 1);  // 2^192
    // Powers 2^(4k) with k above zero end in 6, and 192 is 4 * 48.
    EXPECT_EQ(v.divmod(std::uint64_t{10}), 6u);
    EXPECT_EQ(v, limbs(0x9999999999999999, 0x9999999999999999, 0x1999999999999999, 0));
}

}  // namespace
}  // namespace korvelin
