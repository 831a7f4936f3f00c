// The small readers of the budget settings: typed amounts, schedules and modes.
#include <fmt/format.h>

#include "base/unicode.hpp"
#include "notation/typed_amount.hpp"
#include "statement/kopecks.hpp"
#include "store/budget.hpp"

namespace korvelin::store::budget {
namespace {

// An optional sign, digits (with "_" after the first) and at most one point: a number
// the decimal reader refuses only when its whole part passes 96 bits.
bool plain_number_shape(std::string_view plain) {
    // One sign is dropped at most: "+-5" still starts with a minus when the loop begins and is
    // refused there.
    if (plain.starts_with('+') || plain.starts_with('-')) plain.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : plain) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            // Works once per text; in "1.2.3" the second point falls through to the last branch
            // and gives false. "1_000" passes, "_1" does not, because no digit came before the
            // underscore.
            point = true;
        } else if (c != '_' || !digit) {
            return false;
        }
    }
    // Text without a digit, such as "", "-" or ".", is no number.
    return digit;
}

}  // namespace

// Cleans the typed text, reads it as a decimal, then refuses more than two decimal places. The
// message for unreadable text quotes what was typed, not the cleaned form.
Result<Decimal> parse_amount(std::string_view text) {
    const std::string plain = notation::plain_amount_text(text);
    Result<Decimal> number = Decimal::parse(plain);
    // The shape is looked at only after the decimal reader has refused: a well-formed number is
    // then too large, and anything else is not an amount. This test has to stand before the
    // general refusal.
    if (!number && plain_number_shape(plain)) return fail(statement::kAmountTooLarge);
    if (!number) return fail("не сумма: " + std::string(text));
    // The first test looks at the text, the second at the value: 12.345 differs from its rounding
    // to two places and is refused, 12.5 equals it and passes.
    if (notation::digits_past_two_places(plain) || number->round_dp(2) != *number)
        return fail("больше двух знаков после запятой");
    return number;
}

// Accepts exactly "all" or a day from 1 to 31 with an optional plus. "all" is compared before the
// plus is dropped, so "+all" is refused at its first letter.
std::optional<PayoutSchedule> parse_schedule(std::string_view text) {
    if (text == "all") return PayoutSchedule::all();
    if (text.starts_with('+')) text.remove_prefix(1);
    // A lone "+" is empty by now and would otherwise pass the loop unread.
    if (text.empty()) return std::nullopt;
    std::uint32_t day = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "31" the day goes 3, then 31; for "32" it reaches 32 and is refused. Leading zeros
        // are accepted, so "05" gives 5.
        day = day * 10 + static_cast<std::uint32_t>(c - '0');
        if (day > 31) return std::nullopt;  // also keeps the value far from overflow
    }
    // Reached by "0" and "00", which pass the loop.
    if (day == 0) return std::nullopt;
    return PayoutSchedule::by_day(day);
}

// Compares with mode_text, so the spellings live in one place; the match is exact, including case.
std::optional<BudgetMode> parse_mode(std::string_view text) {
    for (BudgetMode mode : kBudgetModes)
        if (text == mode_text(mode)) return mode;
    return std::nullopt;
}

// Three outcomes: no text gives an empty optional, good text a schedule, and bad text an error.
// The caller can thus tell an unset schedule from a damaged one.
Result<std::optional<PayoutSchedule>> parse_stored_schedule(std::optional<std::string_view> text) {
    if (!text) return std::optional<PayoutSchedule>();
    std::optional<PayoutSchedule> schedule = parse_schedule(*text);
    if (!schedule) return fail(::fmt::format("параметры бюджета: график {}", unicode::quoted(*text)));
    return schedule;
}

std::optional<BudgetRole> parse_role(std::string_view text) {
    for (BudgetRole role : kBudgetRoles)
        if (text == role_text(role)) return role;
    return std::nullopt;
}

// These spellings are also what parse_role accepts, so changing one makes rows stored with the old
// word unreadable. `none` leaves the switch for the last return.
std::string_view role_text(BudgetRole role) {
    switch (role) {
        case BudgetRole::income: return "income";
        case BudgetRole::savings: return "savings";
        case BudgetRole::expense: return "expense";
        case BudgetRole::none: break;
    }
    return "none";
}

std::string_view mode_text(BudgetMode mode) {
    switch (mode) {
        case BudgetMode::limit: return "limit";
        case BudgetMode::fixed: return "fixed";
        case BudgetMode::on_demand: break;
    }
    return "on_demand";
}

// Gives text that parse_schedule reads back to the same schedule. The form is normalised: a day
// typed as "+05" comes out as "5".
std::string schedule_text(const PayoutSchedule& schedule) {
    return schedule.day ? std::to_string(*schedule.day) : std::string("all");
}

}  // namespace korvelin::store::budget
