// Random operands checked against a slow reference that works on decimal digit
// strings, so that no carry, borrow or rounding of the 96/256-bit code goes unseen.
#include "base/decimal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvelin {
namespace {

using u128 = unsigned __int128;

// A natural number as its decimal digits, no leading zeros ("0" for zero).
using Digits = std::string;

const Digits kMaxDigits = "79228162514264337593543950335";
// The smallest 28-digit number. long_division() stops adding digits once the quotient reaches it,
// so a quotient grown in that loop has at most 28 digits and stays below kMaxDigits.
const Digits kTenTo27 = "1" + std::string(27, '0');

Digits strip(const Digits& s) {
    std::size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? "0" : s.substr(i);
}

Digits digits_of(u128 v) {
    Digits s;
    do {
        s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

int cmp(const Digits& a, const Digits& b) {
    // With no leading zeros the longer number is the larger one, so "99" is below "100"; only at
    // equal length does character order match numeric order. Every helper that builds digits has
    // to keep that rule.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Digits add(const Digits& a, const Digits& b) {
    Digits r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size()) d += a[a.size() - 1 - i] - '0';
        if (i < b.size()) d += b[b.size() - 1 - i] - '0';
        r.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(r.begin(), r.end());
    return strip(r);
}

// a >= b.
Digits sub(const Digits& a, const Digits& b) {
    Digits r;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // One column with its borrow: in 100 - 1 the last column is 0 - 1 = -1, which writes 9 and
        // borrows 1 from the next. A borrow left after the top digit would be lost, hence the
        // condition on the operands.
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0 ? 1 : 0;
        r.push_back(static_cast<char>('0' + d + 10 * borrow));
    }
    std::reverse(r.begin(), r.end());
    return strip(r);
}

Digits mul(const Digits& a, const Digits& b) {
    // Column sums are gathered first and carried afterwards. For 12 * 34 the columns are 0, 3, 10,
    // 8, and the carry pass turns them into 0, 4, 0, 8, which strip() makes 408.
    std::vector<int> r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) r[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (std::size_t k = r.size() - 1; k > 0; --k) {
        r[k - 1] += r[k] / 10;
        r[k] %= 10;
    }
    Digits s;
    for (int d : r) s.push_back(static_cast<char>('0' + d));
    return strip(s);
}

Digits shift(const Digits& a, std::uint32_t k) { return a == "0" ? a : a + std::string(k, '0'); }

bool is_odd(const Digits& a) { return (a.back() - '0') % 2 == 1; }

// a / 10^k rounded half to even.
Digits round_drop(const Digits& a, std::uint32_t k) {
    if (k == 0) return a;
    // Padding leaves at least one digit to keep: 5 with two places dropped becomes "005", split
    // into "0" and "05", and rounds to 0.
    Digits padded = a.size() < k + 1 ? std::string(k + 1 - a.size(), '0') + a : a;
    Digits kept = strip(padded.substr(0, padded.size() - k));
    Digits dropped = padded.substr(padded.size() - k);
    // The first dropped digit alone cannot tell an exact half from more than a half; rest says
    // whether a nonzero digit follows it. So 125 without its last digit gives 12, 135 gives 14,
    // and 1251 without its last two gives 13.
    bool rest = dropped.find_first_not_of('0', 1) != std::string::npos;
    if (dropped[0] > '5' || (dropped[0] == '5' && (rest || is_odd(kept)))) kept = add(kept, "1");
    return kept;
}

struct Ref {
    bool negative = false;
    Digits mantissa = "0";
    std::uint32_t scale = 0;
};

std::string text(const Ref& r) {
    // Zeros in front guarantee a digit before the point: mantissa 5 at scale 2 becomes "005" and
    // then "0.05".
    Digits d = r.mantissa.size() <= r.scale ? std::string(r.scale + 1 - r.mantissa.size(), '0') + r.mantissa
                                            : r.mantissa;
    if (r.scale > 0) d.insert(d.size() - r.scale, 1, '.');
    if (r.negative && r.mantissa != "0") d.insert(0, 1, '-');
    return d;
}

// The fewest dropped places (at least min_drop) that fit 96 bits; none when none do.
std::optional<Ref> fit(bool negative, const Digits& v, std::uint32_t scale, std::uint32_t min_drop) {
    for (std::uint32_t drop = min_drop; drop <= scale; ++drop) {
        // Each attempt rounds the full v again, not the last attempt's result, so there is a
        // single rounding: 13052 less two digits is 131, while going through 1305 would give 130.
        // A value that rounds up past the limit moves on to the next drop.
        Digits r = round_drop(v, drop);
        if (cmp(r, kMaxDigits) <= 0) return Ref{negative, r, scale - drop};
    }
    return std::nullopt;
}

std::string expected(const std::optional<Ref>& r) { return r ? text(*r) : "overflow"; }

// Every error becomes the same word, so these tests compare whether a call fails, not its message.
std::string actual(const Result<Decimal>& r) { return r.ok() ? r->to_string() : "overflow"; }

Ref ref_of(const Decimal& d) { return Ref{d.is_negative(), digits_of(d.mantissa()), d.scale()}; }

// Operands biased towards what breaks arithmetic: runs of 9 and 0, halves, the
// 96-bit edge, every scale.
class Operands {
public:
    Decimal next() {
        u128 m = mantissa();
        // About a third of the scales come from 0..28, the rest from 0..4. Scale and mantissa both
        // stay within Decimal's limits, which is why the result of from_parts() is dereferenced
        // without a check.
        std::uint32_t scale = pick(3) == 0 ? static_cast<std::uint32_t>(pick(29)) : static_cast<std::uint32_t>(pick(5));
        return *Decimal::from_parts(pick(2) == 0, m, scale);
    }
    // Small operands: at most 9 digits, scale 0..4.
    Decimal next_small() {
        u128 m = 0;
        for (int n = pick(10); n > 0; --n) m = m * 10 + digit();
        return *Decimal::from_parts(pick(2) == 0, m, static_cast<std::uint32_t>(pick(5)));
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    unsigned digit() {
        int k = pick(10);
        if (k < 3) return 9;
        if (k < 5) return 0;
        if (k < 6) return 5;
        return static_cast<unsigned>(pick(10));
    }
    u128 mantissa() {
        const u128 max = (u128{1} << 96) - 1;
        if (pick(20) == 0) return max - static_cast<u128>(pick(1000));
        // Draws again until the value fits 96 bits. A draw has at most 29 digits plus six for the
        // half, and 35 digits still fit u128, so the comparison with max sees the true value.
        for (;;) {
            u128 m = 0;
            int n = pick(30);
            for (int i = 0; i < n; ++i) m = m * 10 + digit();
            if (pick(4) == 0) {  // an exact half in the low digits
                m = m * 10 + 5;
                for (int z = pick(6); z > 0; --z) m *= 10;
            }
            if (m <= max) return m;
        }
    }
    std::mt19937_64 rng_{20250301};
};

TEST(DecimalCrossCheck, AddAndSubAgreeWithDigitArithmetic) {
    Operands ops;
    for (int i = 0; i < 20000; ++i) {
        Decimal a = ops.next(), b = ops.next();
        Ref ra = ref_of(a), rb = ref_of(b);
        std::uint32_t s = std::max(ra.scale, rb.scale);
        Digits x = shift(ra.mantissa, s - ra.scale), y = shift(rb.mantissa, s - rb.scale);
        // Same signs add the magnitudes; different signs subtract the smaller from the larger, as
        // sub() needs, and take the larger one's sign. Subtraction reuses this with b's sign
        // flipped.
        auto signed_sum = [&](bool neg_y) -> std::optional<Ref> {
            if (ra.negative == neg_y) return fit(ra.negative, add(x, y), s, 0);
            if (cmp(x, y) >= 0) return fit(ra.negative, sub(x, y), s, 0);
            return fit(neg_y, sub(y, x), s, 0);
        };
        ASSERT_EQ(actual(a.add(b)), expected(signed_sum(rb.negative))) << text(ra) << " + " << text(rb);
        ASSERT_EQ(actual(a.sub(b)), expected(signed_sum(!rb.negative))) << text(ra) << " - " << text(rb);
    }
}

TEST(DecimalCrossCheck, MulAgreesWithDigitArithmetic) {
    Operands ops;
    for (int i = 0; i < 20000; ++i) {
        Decimal a = ops.next(), b = i % 2 ? ops.next() : ops.next_small();
        Ref ra = ref_of(a), rb = ref_of(b);
        std::uint32_t s = ra.scale + rb.scale;
        // The exact product can have scale 56; min_drop brings it to 28 within the same rounding
        // that makes it fit 96 bits.
        auto want = fit(ra.negative != rb.negative, mul(ra.mantissa, rb.mantissa), s, s > 28 ? s - 28 : 0);
        ASSERT_EQ(actual(a.mul(b)), expected(want)) << text(ra) << " * " << text(rb);
    }
}

TEST(DecimalCrossCheck, RoundDpAgreesWithDigitArithmetic) {
    Operands ops;
    for (int i = 0; i < 20000; ++i) {
        Decimal a = ops.next();
        auto places = static_cast<std::uint32_t>(i % 30);
        Ref ra = ref_of(a);
        Ref want = ra.scale <= places ? ra : Ref{ra.negative, round_drop(ra.mantissa, ra.scale - places), places};
        ASSERT_EQ(a.round_dp(places).to_string(), text(want)) << text(ra) << " to " << places;
    }
}

// a / b by long division, one digit at a time, as the quotient's rules ask.
std::optional<Ref> long_division(const Ref& ra, const Ref& rb) {
    // a / b = (ma * 10^sb) / (mb * 10^sa); start at scale max(0, sa - sb).
    std::uint32_t t = ra.scale >= rb.scale ? ra.scale - rb.scale : 0;
    // The count of zeros cannot wrap below zero: it is 0 when sa >= sb, because t is then sa - sb,
    // and sb - sa otherwise. For 6 / 2.0 this divides 60 by 20.
    Digits numerator = shift(ra.mantissa, rb.scale + t - ra.scale);
    Digits divisor = shift(rb.mantissa, 0);
    Digits q = "0", r = "0";
    for (char c : numerator) {
        r = strip(r + c);
        int n = 0;
        for (; cmp(r, divisor) >= 0; ++n) r = sub(r, divisor);
        q = add(shift(q, 1), std::string(1, static_cast<char>('0' + n)));
    }
    if (cmp(q, kMaxDigits) > 0) return std::nullopt;
    // Fraction digits follow until the division ends, the scale is 28 or the quotient has 28
    // digits. So 1 / 3 stops at 28 places and 10 / 3 at 27.
    while (r != "0" && t < 28 && cmp(q, kTenTo27) < 0) {
        r = shift(r, 1);
        int n = 0;
        for (; cmp(r, divisor) >= 0; ++n) r = sub(r, divisor);
        q = add(shift(q, 1), std::string(1, static_cast<char>('0' + n)));
        ++t;
    }
    int half = cmp(add(r, r), divisor);
    if (r != "0" && (half > 0 || (half == 0 && is_odd(q)))) q = add(q, "1");
    // Rounding up can push a quotient equal to kMaxDigits over the limit, so the limit is checked
    // again.
    if (cmp(q, kMaxDigits) > 0) return std::nullopt;
    return Ref{ra.negative != rb.negative, q, t};
}

TEST(DecimalCrossCheck, DivAgreesWithLongDivision) {
    Operands ops;
    for (int i = 0; i < 4000; ++i) {
        Decimal a = i % 3 ? ops.next() : ops.next_small();
        Decimal b = i % 2 ? ops.next() : ops.next_small();
        if (b.is_zero()) continue;
        ASSERT_EQ(actual(a.div(b)), expected(long_division(ref_of(a), ref_of(b))))
            << text(ref_of(a)) << " / " << text(ref_of(b));
    }
}

// Whole divisors as a coupon's days make long quotients, and 2^i * 5^j ones quotients
// that end after a few digits: at every length, up to the 27th digit and the 28th place.
TEST(DecimalCrossCheck, DivByWholeNumbersAgreesWithLongDivision) {
    std::vector<std::int64_t> divisors = {1, 3, 7, 9, 11, 91, 182, 183, 365, 366, 999'999'937, 4'294'967'311};
    // Steps of 2^3 and 5^2 up to 2^39 * 5^10, about 5.4 * 10^18, which still fits int64_t.
    for (std::int64_t two = 1; two <= (std::int64_t{1} << 40); two *= 8)
        for (std::int64_t five = 1; five <= 9'765'625; five *= 25) divisors.push_back(two * five);
    Operands ops;
    for (int i = 0; i < 800; ++i) {
        Decimal a = i % 2 ? ops.next() : ops.next_small();
        if (i % 5 == 0) a = *Decimal::from_parts(false, u128{1} + static_cast<u128>(i), static_cast<std::uint32_t>(i % 29));
        for (std::int64_t whole : divisors)
            for (std::uint32_t scale : {0u, 2u, 9u}) {
                const Decimal b = *Decimal::from_parts(false, static_cast<u128>(whole), scale);
                ASSERT_EQ(actual(a.div(b)), expected(long_division(ref_of(a), ref_of(b))))
                    << text(ref_of(a)) << " / " << text(ref_of(b));
            }
    }
}

TEST(DecimalCrossCheck, OrderEqualityHashAndTextAgree) {
    Operands ops;
    auto signed_cmp = [](const Ref& x, const Ref& y) {
        std::uint32_t s = std::max(x.scale, y.scale);
        int sx = x.mantissa == "0" ? 0 : (x.negative ? -1 : 1);
        int sy = y.mantissa == "0" ? 0 : (y.negative ? -1 : 1);
        // Differing signs decide at once and two zeros are equal; for two negatives the larger
        // magnitude is the smaller number, so the result flips.
        if (sx != sy || sx == 0) return sx < sy ? -1 : (sx > sy ? 1 : 0);
        int c = cmp(shift(x.mantissa, s - x.scale), shift(y.mantissa, s - y.scale));
        return sx < 0 ? -c : c;
    };
    for (int i = 0; i < 20000; ++i) {
        Decimal a = ops.next();
        Decimal b = ops.next();
        if (i % 3 == 0) {  // the same number at a larger scale, when it fits
            // Random pairs are seldom equal, so this supplies equal pairs for the hash check
            // below. If the padded mantissa would pass 96 bits, b keeps its own random value.
            auto raised = a.rescale(std::min<std::uint32_t>(a.scale() + static_cast<std::uint32_t>(i % 7), 28));
            if (raised.ok()) b = *raised;
        }
        Ref ra = ref_of(a), rb = ref_of(b);
        int want = signed_cmp(ra, rb);
        auto got = a <=> b;
        ASSERT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), want) << text(ra) << " <=> " << text(rb);
        ASSERT_EQ(a == b, want == 0);
        if (want == 0) {
            ASSERT_EQ(a.hash(), b.hash()) << text(ra) << " vs " << text(rb);
        }

        ASSERT_EQ(a.to_string(), text(ra));
        // Reading the text back must also keep the scale, which equality alone would not show,
        // since 1.0 == 1.00.
        auto back = Decimal::parse(a.to_string());
        ASSERT_TRUE(back.ok()) << text(ra);
        ASSERT_EQ(back->to_string(), text(ra));
        ASSERT_EQ(back->scale(), ra.scale);
    }
}

}  // namespace
}  // namespace korvelin
