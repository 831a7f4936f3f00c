#include "tax/calc.hpp"

#include <algorithm>

#include "tax/saturating.hpp"

namespace korvelin::tax::calc {
namespace {

Decimal main_tax(const Decimal& amount) { return scale_tax(amount, NDFL_SCALE); }

}  // namespace

Decimal rate_share(std::int64_t percent) {
    const Decimal whole = Decimal::from_int(percent);
    return *Decimal::from_parts(whole.is_negative(), whole.mantissa(), 2);
}

Decimal scale_tax(const Decimal& amount, std::span<const NdflBracket> scale) {
    Decimal tax;
    Decimal previous;
    for (const NdflBracket& row : scale) {
        const std::optional<Decimal> limit =
            row.limit ? std::optional<Decimal>(Decimal::from_int(*row.limit)) : std::nullopt;
        const Decimal upper = limit ? std::min(amount, *limit) : amount;
        if (upper > previous) tax = plus(tax, times(minus(upper, previous), rate_share(row.rate)));
        if (!limit || amount <= *limit) break;
        previous = *limit;
    }
    return tax.round_half_away();
}

Decimal invest_tax_on_top(const Decimal& base, const Decimal& add) {
    return minus(scale_tax(plus(base, add), NDFL_INVEST_SCALE), scale_tax(base, NDFL_INVEST_SCALE));
}

Decimal excess_over(const Decimal& amount, const Decimal& allowance) {
    return std::max(minus(amount, allowance), Decimal{});
}

Decimal marginal_tax(const Decimal& base, const Decimal& deduction) {
    const Decimal taken = std::max(std::min(deduction, base), Decimal{});
    return minus(main_tax(base), main_tax(minus(base, taken)));
}

Decimal gross_from_net(const Decimal& net) {
    static const Decimal kHalf = *Decimal::parse("0.5");
    Decimal lo = net;
    Decimal hi = plus(times(net, Decimal::from_int(2)), Decimal::from_int(1000));
    while (minus(hi, lo) > Decimal::from_int(1)) {
        // Halves summed rather than the sum halved: the sum may pass the decimal's range.
        Decimal mid = plus(times(lo, kHalf), times(hi, kHalf)).floor();
        // A midpoint outside (lo, hi), as a fractional lo less than two below hi gives,
        // would never move the bounds: the next whole rouble above lo is tried instead.
        if (mid <= lo || mid >= hi) {
            mid = plus(lo.floor(), Decimal::from_int(1));
            if (mid >= hi) break;
        }
        if (minus(mid, main_tax(mid)) < net) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

}  // namespace korvelin::tax::calc
