#pragma once
// The income tax scales and their arithmetic: every tax figure comes from here. Amounts
// are roubles; products and sums are exact, and a tax is rounded once, to whole
// roubles, a midpoint away from zero.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/decimal.hpp"

namespace korvelin::tax {

// One row of a scale: the rate applies up to `limit` roubles (none in the last row).
struct NdflBracket {
    std::optional<std::int64_t> limit;
    std::int64_t rate;  // whole per cent
};

}  // namespace korvelin::tax

namespace korvelin::tax::calc {

// The main base: salary and the income taxed with it.
inline constexpr std::array<NdflBracket, 5> NDFL_SCALE{{
    {2'400'000, 13},
    {5'000'000, 15},
    {20'000'000, 18},
    {50'000'000, 20},
    {std::nullopt, 22},
}};

// Deposit interest, coupons and dividends.
inline constexpr std::array<NdflBracket, 2> NDFL_INVEST_SCALE{{
    {2'400'000, 13},
    {std::nullopt, 15},
}};

// A whole per cent as the exact share it stands for: 13 -> 0.13.
Decimal rate_share(std::int64_t percent);
// The tax of the amount under the scale; 0 for an empty scale or an amount of 0 or less.
Decimal scale_tax(const Decimal& amount, std::span<const NdflBracket> scale);
// What `add` costs under the investment scale when it comes on top of `base`.
Decimal invest_tax_on_top(const Decimal& base, const Decimal& add);
// max(amount - allowance, 0): the taxable part above a tax-free allowance.
Decimal excess_over(const Decimal& amount, const Decimal& allowance);
// The tax a deduction saves when taken off the top of the base under the main scale;
// the deduction is capped by the base and never negative.
Decimal marginal_tax(const Decimal& base, const Decimal& deduction);
// The smallest whole-rouble gross above `net` whose net under the main scale reaches
// `net` (0 gives 1, 87 000.40 gives 100 001).
Decimal gross_from_net(const Decimal& net);

}  // namespace korvelin::tax::calc
