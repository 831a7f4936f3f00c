#include "base/decimal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>

#include "base/uint256.hpp"

namespace korvelin {
namespace {

using u128 = unsigned __int128;

constexpr u128 kMax96 = (u128{1} << 96) - 1;

// The reader's reasons, worded as the usual decimal reader words them.
constexpr const char* kEmpty = "Invalid decimal: empty";
constexpr const char* kUnknownCharacter = "Invalid decimal: unknown character";
constexpr const char* kTwoPoints = "Invalid decimal: two decimal points";
constexpr const char* kTooManyDigits = "Invalid decimal: overflow from too many digits";
constexpr const char* kNoDigits = "Invalid decimal: no digits found";
constexpr const char* kScientific = "Invalid decimal: scientific notation";

constexpr std::array<u128, 39> make_powers_of_ten() {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<u128, 39> kPow10 = make_powers_of_ten();

bool fits96(const Uint256& v) { return v.fits_u128() && v.low_u128() <= kMax96; }

// Rounds half to even at `digit` (the first dropped digit) with `sticky` telling
// whether any later dropped digit was non-zero.
bool rounds_up(unsigned digit, bool sticky, bool kept_is_odd) {
    return digit > 5 || (digit == 5 && (sticky || kept_is_odd));
}

// v / 10^k, rounded half to even.
Uint256 round_div_pow10(Uint256 v, std::uint32_t k) {
    if (k == 0) return v;
    bool sticky = false;
    for (std::uint32_t left = k - 1; left > 0 && !v.is_zero();) {
        std::uint32_t step = std::min<std::uint32_t>(left, 19);
        sticky |= v.divmod(static_cast<std::uint64_t>(kPow10[step])) != 0;
        left -= step;
    }
    auto digit = static_cast<unsigned>(v.divmod(std::uint64_t{10}));
    if (rounds_up(digit, sticky, v.is_odd())) v = v + Uint256::from(1);
    return v;
}

struct Fitted {
    u128 mantissa;
    std::uint32_t scale;
};

// Drops at least `min_drop` fractional digits of v / 10^scale, rounding half to even,
// and as many more as it takes to get under 2^96. None when even the whole part does
// not fit.
std::optional<Fitted> fit(const Uint256& v, std::uint32_t scale, std::uint32_t min_drop) {
    // v / 10^drop rounded down fits 96 bits exactly when v / 2^96 rounded down is
    // below 10^drop: where to start is found without dividing. When even that
    // does not fit, nothing does.
    Uint256 high;
    high.limb[0] = (v.limb[1] >> 32) | (v.limb[2] << 32);
    high.limb[1] = (v.limb[2] >> 32) | (v.limb[3] << 32);
    high.limb[2] = v.limb[3] >> 32;
    auto truncated_fits = [&](std::uint32_t drop) {
        if (drop >= 49) return true;  // 10^49 > 2^160 > high
        const Uint256 power = drop < kPow10.size() ? Uint256::from(kPow10[drop]) : Uint256::mul(kPow10[19], kPow10[drop - 19]);
        return compare(high, power) < 0;
    };
    for (std::uint32_t drop = min_drop; drop <= scale; ++drop) {
        if (truncated_fits(drop)) {
            Uint256 rounded = round_div_pow10(v, drop);
            if (fits96(rounded)) return Fitted{rounded.low_u128(), scale - drop};
        }
    }
    return std::nullopt;
}

Uint256 aligned(u128 mantissa, std::uint32_t from_scale, std::uint32_t to_scale) {
    return Uint256::mul(mantissa, kPow10[to_scale - from_scale]);
}

u128 magnitude(std::int64_t v) {
    // -(v + 1) cannot overflow, even for the smallest int64.
    return v < 0 ? static_cast<u128>(-(v + 1)) + 1 : static_cast<u128>(v);
}

std::optional<std::int64_t> signed_i64(bool negative, u128 magnitude) {
    constexpr u128 kLimit = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > kLimit) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kLimit + 1) return std::nullopt;
    if (magnitude == kLimit + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace

Decimal Decimal::make(bool negative, u128 mantissa, std::uint32_t scale) {
    Decimal d;
    d.mantissa_ = mantissa;
    d.scale_ = scale;
    d.negative_ = negative && mantissa != 0;
    return d;
}

Result<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return fail(kEmpty);

    u128 m = 0;
    std::uint32_t scale = 0;
    bool point = false;
    bool any_digit = false;
    // Fractional digits past what fits are rounded away, not refused.
    int first_dropped = -1;
    bool dropped_sticky = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            auto d = static_cast<unsigned>(c - '0');
            any_digit = true;
            if (!point) {
                if (m > (kMax96 - d) / 10) return fail(kTooManyDigits);
                m = m * 10 + d;
            } else if (first_dropped < 0 && scale < kMaxScale && m <= (kMax96 - d) / 10) {
                m = m * 10 + d;
                ++scale;
            } else if (first_dropped < 0) {
                first_dropped = static_cast<int>(d);
            } else if (d != 0) {
                dropped_sticky = true;
            }
        } else if (c == '.') {
            if (point) return fail(kTwoPoints);
            point = true;
        } else if (c == '_' && any_digit) {
            continue;
        } else {
            return fail(kUnknownCharacter);
        }
    }
    if (!any_digit) return fail(kNoDigits);

    if (first_dropped >= 0 && rounds_up(static_cast<unsigned>(first_dropped), dropped_sticky, (m & 1) != 0)) {
        if (m < kMax96) {
            ++m;
        } else {
            // 2^96 - 1 rounded up does not fit: round once more, a place higher, from
            // the digits themselves (the dropped ones were non-zero).
            if (scale == 0) return fail(kTooManyDigits);
            auto digit = static_cast<unsigned>(m % 10);
            m /= 10;
            --scale;
            if (rounds_up(digit, true, (m & 1) != 0)) ++m;
        }
    }
    return make(negative, m, scale);
}

Result<Decimal> Decimal::parse_scientific(std::string_view text) {
    std::size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos) return fail(kScientific);
    KRV_TRY(Decimal base, parse(text.substr(0, e)));

    std::string_view exp = text.substr(e + 1);
    bool exp_negative = false;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        exp_negative = exp[0] == '-';
        exp.remove_prefix(1);
    }
    if (exp.empty()) return fail(kScientific);
    std::uint32_t power = 0;
    for (char c : exp) {
        if (c < '0' || c > '9') return fail(kScientific);
        // Anything past a hundred places is already out of reach either way.
        power = std::min<std::uint32_t>(power * 10 + static_cast<std::uint32_t>(c - '0'), 1000);
    }

    if (!exp_negative) {
        if (power <= base.scale_) return make(base.negative_, base.mantissa_, base.scale_ - power);
        if (base.is_zero()) return Decimal{};
        std::uint32_t raise = power - base.scale_;
        if (raise > kMaxScale) return fail(kTooManyDigits);
        Uint256 v = Uint256::mul(base.mantissa_, kPow10[raise]);
        if (!fits96(v)) return fail(kTooManyDigits);
        return make(base.negative_, v.low_u128(), 0);
    }
    std::uint32_t scale = base.scale_ + power;
    if (scale <= kMaxScale) return make(base.negative_, base.mantissa_, scale);
    Uint256 v = round_div_pow10(Uint256::from(base.mantissa_), scale - kMaxScale);
    return make(base.negative_, v.low_u128(), kMaxScale);
}

Result<Decimal> Decimal::parse_any(std::string_view text) {
    auto plain = parse(text);
    if (plain || text.find_first_of("eE") == std::string_view::npos) return plain;
    return parse_scientific(text);
}

Decimal Decimal::from_int(std::int64_t value) { return make(value < 0, magnitude(value), 0); }

Decimal Decimal::from_kopecks(std::int64_t kopecks) { return make(kopecks < 0, magnitude(kopecks), 2); }

Result<Decimal> Decimal::from_parts(bool negative, u128 mantissa, std::uint32_t scale) {
    if (mantissa > kMax96) return fail(kOverflow);
    if (scale > kMaxScale) return fail(kScaleTooLarge);
    return make(negative, mantissa, scale);
}

Result<Decimal> Decimal::add(const Decimal& other) const {
    // Amounts of one file share their scale: their sum needs no aligning, and fits 96 bits
    // but for the largest mantissas, which take the long way and its rounding.
    if (scale_ == other.scale_) {
        if (negative_ != other.negative_) {
            if (mantissa_ >= other.mantissa_) return make(negative_, mantissa_ - other.mantissa_, scale_);
            return make(other.negative_, other.mantissa_ - mantissa_, scale_);
        }
        if (const u128 sum = mantissa_ + other.mantissa_; sum <= kMax96) return make(negative_, sum, scale_);
    }
    std::uint32_t scale = std::max(scale_, other.scale_);
    Uint256 a = aligned(mantissa_, scale_, scale);
    Uint256 b = aligned(other.mantissa_, other.scale_, scale);
    bool negative = negative_;
    Uint256 sum;
    if (negative_ == other.negative_) {
        sum = a + b;
    } else if (compare(a, b) >= 0) {
        sum = a - b;
    } else {
        sum = b - a;
        negative = other.negative_;
    }
    auto fitted = fit(sum, scale, 0);
    if (!fitted) return fail(kOverflow);
    return make(negative, fitted->mantissa, fitted->scale);
}

Result<Decimal> Decimal::sub(const Decimal& other) const { return add(-other); }

Result<Decimal> Decimal::mul(const Decimal& other) const {
    std::uint32_t scale = scale_ + other.scale_;
    auto fitted = fit(Uint256::mul(mantissa_, other.mantissa_), scale, scale > kMaxScale ? scale - kMaxScale : 0);
    if (!fitted) return fail(kOverflow);
    return make(negative_ != other.negative_, fitted->mantissa, fitted->scale);
}

Result<Decimal> Decimal::div(const Decimal& other) const {
    if (other.is_zero()) return fail(kDivisionByZero);
    // Start at the scale the operands imply (1.00 / 1 stays 1.00) and extend while
    // the quotient is inexact.
    std::uint32_t scale = scale_ >= other.scale_ ? scale_ - other.scale_ : 0;
    Uint256 n = aligned(mantissa_, scale_, other.scale_ + scale);
    const u128 d = other.mantissa_;
    u128 rem = n.divmod(d);
    if (!fits96(n)) return fail(kOverflow);
    u128 q = n.low_u128();
    // Below 10^27 the quotient has room for one more of its 28 significant digits.
    // Digits come several at a time: as many as the test would pass one by one, and
    // as keep rem * 10^k (rem < d) within 128 bits.
    const std::uint32_t widest = d >> 64 == 0 ? 19 : 9;
    while (rem != 0 && scale < kMaxScale && q < kPow10[27]) {
        std::uint32_t k = 1;
        while (k < widest && scale + k < kMaxScale && q + 1 <= kPow10[27 - k]) ++k;
        rem *= kPow10[k];
        u128 digits = rem / d;
        rem %= d;
        q = q * kPow10[k] + digits;
        scale += k;
        // Exact within these digits: one at a time would have stopped at the last
        // non-zero one (the digit that leaves no remainder is never zero).
        if (rem == 0)
            while (digits % 10 == 0) {
                digits /= 10;
                q /= 10;
                --scale;
            }
    }
    if (rem != 0) {
        u128 twice = rem * 2;
        if (twice > d || (twice == d && (q & 1) != 0)) ++q;
        if (q > kMax96) return fail(kOverflow);
    }
    return make(negative_ != other.negative_, q, scale);
}

Decimal Decimal::round_dp(std::uint32_t places) const {
    if (scale_ <= places) return *this;
    Uint256 r = round_div_pow10(Uint256::from(mantissa_), scale_ - places);
    return make(negative_, r.low_u128(), places);
}

// Whole parts below 2^96 / 10 gain at most one unit, so neither rounding can overflow.
Decimal Decimal::round_half_away() const {
    if (scale_ == 0) return *this;
    const u128 unit = kPow10[scale_];
    u128 whole = mantissa_ / unit;
    if (mantissa_ % unit >= unit / 2) ++whole;
    return make(negative_, whole, 0);
}

Decimal Decimal::floor() const {
    if (scale_ == 0) return *this;
    const u128 unit = kPow10[scale_];
    u128 whole = mantissa_ / unit;
    if (negative_ && mantissa_ % unit != 0) ++whole;
    return make(negative_, whole, 0);
}

Result<Decimal> Decimal::rescale(std::uint32_t scale) const {
    if (scale > kMaxScale) return fail(kScaleTooLarge);
    if (scale <= scale_) return round_dp(scale);
    Uint256 v = aligned(mantissa_, scale_, scale);
    if (!fits96(v)) return fail(kOverflow);
    return make(negative_, v.low_u128(), scale);
}

Decimal Decimal::normalize() const {
    u128 m = mantissa_;
    std::uint32_t scale = scale_;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    return make(negative_, m, scale);
}

Decimal Decimal::abs() const { return make(false, mantissa_, scale_); }

Decimal Decimal::operator-() const { return make(!negative_, mantissa_, scale_); }

std::string Decimal::to_string() const {
    std::string digits;
    u128 m = mantissa_;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    while (digits.size() <= scale_) digits.push_back('0');  // "0.05", not ".05"
    std::reverse(digits.begin(), digits.end());
    if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
    if (is_negative()) digits.insert(0, 1, '-');
    return digits;
}

std::optional<std::int64_t> Decimal::mantissa_i64() const { return signed_i64(negative_, mantissa_); }

std::optional<std::int64_t> Decimal::trunc_i64() const { return signed_i64(negative_, mantissa_ / kPow10[scale_]); }

double Decimal::to_double() const {
    // Through the text, which from_chars reads correctly rounded and without the locale.
    std::string text = to_string();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    int sa = a.sign(), sb = b.sign();
    if (sa != sb || sa == 0) return sa <=> sb;
    if (a.scale_ == b.scale_) return sa < 0 ? b.mantissa_ <=> a.mantissa_ : a.mantissa_ <=> b.mantissa_;
    std::uint32_t scale = std::max(a.scale_, b.scale_);
    int c = compare(aligned(a.mantissa_, a.scale_, scale), aligned(b.mantissa_, b.scale_, scale));
    return (sa < 0 ? -c : c) <=> 0;
}

std::size_t Decimal::hash() const {
    Decimal n = normalize();
    std::hash<std::uint64_t> h;
    std::size_t seed = h(static_cast<std::uint64_t>(n.mantissa_));
    auto mix = [&seed](std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(h(static_cast<std::uint64_t>(n.mantissa_ >> 64)));
    mix(h(std::uint64_t{n.scale_} * 2 + (n.negative_ ? 1 : 0)));
    return seed;
}

}  // namespace korvelin
