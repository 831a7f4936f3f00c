/*
 * Reads a typed amount by normalising its text, trying the plain form and then the scientific one,
 * and refusing whatever rounding to two places would change.
 */
#include "commands/amount.hpp"

#include <string>

#include "notation/typed_amount.hpp"

namespace korvelin::commands {
namespace {

constexpr const char* kTooManyPlaces = "больше двух знаков после запятой";

// A scientific form too small for the decimal reads as 0: its digits tell it was not.
bool vanished(std::string_view scientific, const Decimal& value) {
    if (!value.is_zero()) return false;
    // The exponent is cut off so that its digits do not count: "0e-5" is a true zero, while
    // "5e-60" read as zero has lost its 5.
    const std::string_view mantissa = scientific.substr(0, scientific.find_first_of("eE"));
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

}  // namespace

Result<Decimal> read_amount(std::string_view text) {
    const std::string normal = notation::plain_amount_text(text);
    Result<Decimal> number = Decimal::parse(normal);
    if (number && notation::digits_past_two_places(normal)) return fail(kTooManyPlaces);
    if (!number && normal.find_first_of("eE") != std::string::npos) {
        number = Decimal::parse_scientific(normal);
        if (number && vanished(normal, *number)) return fail(kTooManyPlaces);
    }
    if (!number) return fail("не сумма: " + std::string(text));
    // Catches small scientific values that did not vanish: "1e-3" is 0.001, rounds to 0.00 and is
    // refused.
    const Decimal rounded = number->round_dp(2);
    if (rounded != *number) return fail(kTooManyPlaces);
    return rounded;
}

}  // namespace korvelin::commands
