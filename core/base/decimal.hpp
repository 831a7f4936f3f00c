#pragma once
// Exact decimal numbers for money and rates: a sign, a mantissa of at most 96 bits
// and a scale of 0..28 (value = ±mantissa / 10^scale). Arithmetic that could overflow
// returns a Result; nothing here traps, aborts or has undefined behaviour.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin {

class Decimal {
public:
    static constexpr std::uint32_t kMaxScale = 28;
    // Arithmetic failures reach the user through the caller's context; the reader's
    // reasons stay English ("Invalid decimal: ..."), as callers quote them.
    static constexpr const char* kOverflow = "число слишком большое";
    static constexpr const char* kDivisionByZero = "деление на ноль";
    static constexpr const char* kScaleTooLarge = "больше 28 знаков после запятой";

    // Zero with scale 0.
    constexpr Decimal() = default;

    // Plain text: optional sign, digits with at most one point ("16.00" keeps scale 2,
    // ".5", "5." and "1_000" are read as the usual decimal reader reads them).
    // Fractional digits past scale 28 or past 96 bits are rounded off half to even.
    // Failures are English reasons such as "Invalid decimal: empty".
    static Result<Decimal> parse(std::string_view text);
    // Scientific text ("1.2E2", "1.5e-3"): a plain mantissa, "e" or "E", a signed
    // whole exponent.
    static Result<Decimal> parse_scientific(std::string_view text);
    // Plain first; when that fails and the text holds an "e" or "E", scientific.
    static Result<Decimal> parse_any(std::string_view text);

    static Decimal from_int(std::int64_t value);
    // Hundredths (kopecks) as a value of scale 2.
    static Decimal from_kopecks(std::int64_t kopecks);
    // ±mantissa / 10^scale; fails when the mantissa passes 96 bits or the scale 28.
    static Result<Decimal> from_parts(bool negative, unsigned __int128 mantissa, std::uint32_t scale);

    Result<Decimal> add(const Decimal& other) const;
    Result<Decimal> sub(const Decimal& other) const;
    // Exact product; when it needs more than 96 bits or a scale above 28, the scale is
    // reduced with rounding half to even. Fails only when the whole part does not fit.
    Result<Decimal> mul(const Decimal& other) const;
    // Quotient to at most 28 significant digits (and scale 28), half to even; an exact
    // quotient keeps the scale the operands imply (1.00 / 1 = 1.00). Division by zero fails.
    Result<Decimal> div(const Decimal& other) const;

    // Rounds to `places` decimals (half to even); a value with fewer places is unchanged.
    Decimal round_dp(std::uint32_t places) const;
    // Whole units, a midpoint away from zero (6.5 -> 7, -0.5 -> -1), as taxes round.
    Decimal round_half_away() const;
    // Whole units toward minus infinity (-0.5 -> -1).
    Decimal floor() const;
    // Sets the scale exactly: rounds (half to even) when lowering, pads with zeros when
    // raising (which fails when the mantissa would pass 96 bits or the scale 28).
    Result<Decimal> rescale(std::uint32_t scale) const;
    // Trailing fractional zeros removed: 100.0000 -> 100.
    Decimal normalize() const;

    Decimal abs() const;
    Decimal operator-() const;
    // -1, 0 or 1.
    int sign() const { return mantissa_ == 0 ? 0 : (negative_ ? -1 : 1); }
    bool is_zero() const { return mantissa_ == 0; }
    bool is_negative() const { return negative_ && mantissa_ != 0; }

    std::uint32_t scale() const { return scale_; }
    unsigned __int128 mantissa() const { return mantissa_; }

    // Plain form keeping the scale: "-1500.00", "0.5", "100". Never scientific.
    std::string to_string() const;
    // The signed mantissa when it fits 64 bits (used for kopecks at scale 2).
    std::optional<std::int64_t> mantissa_i64() const;
    // Nearest double; only where floating point is the documented behaviour.
    double to_double() const;
    // Whole part towards zero, when it fits 64 bits.
    std::optional<std::int64_t> trunc_i64() const;

    // Numeric equality and order across scales: 100.0 == 100.00.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Hash of the normalised value, so equal numbers hash alike.
    std::size_t hash() const;

private:
    // A zero is never negative, so a rounded -0.004 prints as 0.00.
    static Decimal make(bool negative, unsigned __int128 mantissa, std::uint32_t scale);

    unsigned __int128 mantissa_ = 0;
    std::uint32_t scale_ = 0;
    bool negative_ = false;
};

}  // namespace korvelin

template <>
struct std::hash<korvelin::Decimal> {
    std::size_t operator()(const korvelin::Decimal& d) const { return d.hash(); }
};
