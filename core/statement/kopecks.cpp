#include "statement/kopecks.hpp"

namespace korvelin::statement {

Result<std::int64_t> to_kopecks(const Decimal& amount) {
    // Raising the scale to 2 can only fail far beyond the 64-bit range, so both
    // failures are the same refusal.
    auto hundredths = amount.round_dp(2).rescale(2);
    if (!hundredths) return fail(kAmountTooLarge);
    auto kopecks = hundredths->mantissa_i64();
    if (!kopecks) return fail(kAmountTooLarge);
    return *kopecks;
}

}  // namespace korvelin::statement
