#pragma once
// Unsigned 256-bit integers for the few places where a product of two 96-bit
// mantissas, or a mantissa raised by 10^28, must be held exactly.
#include <cstdint>

namespace korvelin {

struct Uint256 {
    // Little-endian 64-bit limbs.
    std::uint64_t limb[4] = {0, 0, 0, 0};

    static Uint256 from(unsigned __int128 v);
    // The full product; never overflows.
    static Uint256 mul(unsigned __int128 a, unsigned __int128 b);

    bool is_zero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    bool is_odd() const { return (limb[0] & 1) != 0; }
    bool fits_u128() const { return (limb[2] | limb[3]) == 0; }
    // Only meaningful when fits_u128().
    unsigned __int128 low_u128() const;

    // Wraps modulo 2^256 like the built-in unsigned types; callers keep values far below.
    Uint256 operator+(const Uint256& o) const;
    // Requires *this >= o.
    Uint256 operator-(const Uint256& o) const;

    // Divides in place by a non-zero divisor and returns the remainder.
    std::uint64_t divmod(std::uint64_t divisor);
    unsigned __int128 divmod(unsigned __int128 divisor);

    friend bool operator==(const Uint256&, const Uint256&) = default;
    friend int compare(const Uint256& a, const Uint256& b);
};

}  // namespace korvelin
