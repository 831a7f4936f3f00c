#include "base/saturating.hpp"

namespace korvelin::saturating {
namespace {

Decimal largest(bool negative) {
    constexpr unsigned __int128 kMax96 = (static_cast<unsigned __int128>(1) << 96) - 1;
    return *Decimal::from_parts(negative, kMax96, 0);
}

}  // namespace

// Only an overflow can fail here: an addition then had two operands of one sign.
Decimal plus(const Decimal& a, const Decimal& b) {
    auto sum = a.add(b);
    return sum ? *sum : largest(a.is_negative());
}

Decimal minus(const Decimal& a, const Decimal& b) { return plus(a, -b); }

Decimal times(const Decimal& a, const Decimal& b) {
    auto product = a.mul(b);
    return product ? *product : largest(a.is_negative() != b.is_negative());
}

}  // namespace korvelin::saturating
