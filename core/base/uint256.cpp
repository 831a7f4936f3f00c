/*
 * Implements 256-bit unsigned arithmetic on four 64-bit limbs, lowest first, using the compiler's
 * 128-bit type for the intermediate results. Addition, subtraction and multiplication go from the
 * low limb up, handing a carry or borrow on; division and comparison start from the top. Both
 * divisions replace the value with its quotient and return the remainder.
 */
#include "base/uint256.hpp"

namespace korvelin {

using u128 = unsigned __int128;

Uint256 Uint256::from(u128 v) {
    Uint256 r;
    r.limb[0] = static_cast<std::uint64_t>(v);
    r.limb[1] = static_cast<std::uint64_t>(v >> 64);
    return r;
}

// Schoolbook multiplication: each operand is split into two 64-bit halves, and the product of
// halves i and j is added at limb i + j.
Uint256 Uint256::mul(u128 a, u128 b) {
    const std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
    const std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
    Uint256 r;
    for (int i = 0; i < 2; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            // (2^64-1)^2 + 2(2^64-1) = 2^128-1: the sum cannot wrap.
            u128 t = static_cast<u128>(x[i]) * y[j] + r.limb[i + j] + carry;
            r.limb[i + j] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        // A plain store is enough: no earlier row has reached limb i + 2, so it is still zero.
        r.limb[i + 2] = carry;
    }
    return r;
}

u128 Uint256::low_u128() const { return (static_cast<u128>(limb[1]) << 64) | limb[0]; }

Uint256 Uint256::operator+(const Uint256& o) const {
    Uint256 r;
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        u128 t = static_cast<u128>(limb[i]) + o.limb[i] + carry;
        r.limb[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    return r;
}

Uint256 Uint256::operator-(const Uint256& o) const {
    Uint256 r;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t a = limb[i], b = o.limb[i];
        std::uint64_t d = a - b - borrow;
        // The second case matters when equal limbs meet a borrow: 0 - 0 - 1 wraps to 2^64-1 and
        // must borrow again from the next limb.
        borrow = (a < b || (a == b && borrow)) ? 1 : 0;
        r.limb[i] = d;
    }
    return r;
}

std::uint64_t Uint256::divmod(std::uint64_t divisor) {
    std::uint64_t rem = 0;
    for (int i = 3; i >= 0; --i) {
        // While nothing is carried down, a limb divides in 64 bits: most values here
        // are far below 2^256.
        if (rem == 0) {
            const std::uint64_t cur = limb[i];
            if (cur == 0) continue;
            limb[i] = cur / divisor;
            rem = cur % divisor;
            continue;
        }
        // `rem` is below `divisor`, so the quotient fits one limb. Dividing 2^64 by 10, limb 1
        // gives 0 and remainder 1, then limb 0 gives 1844674407370955161 and remainder 6.
        const u128 cur = (static_cast<u128>(rem) << 64) | limb[i];
        limb[i] = static_cast<std::uint64_t>(cur / divisor);
        rem = static_cast<std::uint64_t>(cur % divisor);
    }
    return rem;
}

u128 Uint256::divmod(u128 divisor) {
    // A divisor that fits 64 bits takes the limb-wise overload, which needs at most four steps
    // instead of 256.
    if ((divisor >> 64) == 0) return divmod(static_cast<std::uint64_t>(divisor));
    // Bit by bit: the running remainder stays below 2 * divisor, but a divisor above
    // 2^127 could push it past 128 bits, so the top bit is carried separately.
    Uint256 q;
    u128 rem = 0;
    for (int bit = 255; bit >= 0; --bit) {
        // The top bit is read before the shift drops it. With divisor 2^127+1 and `rem` 2^127, a
        // following zero bit makes the true value 2^128, which wraps to 0; the wrapped subtraction
        // still gives the right 2^127-1.
        bool top = (rem >> 127) != 0;
        rem = (rem << 1) | ((limb[bit / 64] >> (bit % 64)) & 1);
        if (top || rem >= divisor) {
            rem -= divisor;
            q.limb[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    *this = q;
    return rem;
}

int compare(const Uint256& a, const Uint256& b) {
    // The highest limb that differs decides, so the scan starts at limb 3.
    for (int i = 3; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace korvelin
