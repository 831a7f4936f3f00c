/*
 * Turns decimals and days into their stored texts and back, leaning on Decimal and notation for
 * the forms themselves. An absent value passes through as none in both directions, and
 * read_decimal is the one reader that hands its caller the parse failure.
 */
#include "store/invest_text.hpp"

#include "notation/day.hpp"

namespace korvelin::store::invest_text {

std::string decimal(const Decimal& value) { return value.to_string(); }

std::optional<std::string> decimal(const std::optional<Decimal>& value) {
    if (!value) return std::nullopt;
    return value->to_string();
}

std::optional<std::string> day(const std::optional<Day>& value) {
    if (!value) return std::nullopt;
    return notation::day_text(*value);
}

Result<Decimal> read_decimal(std::string_view text) { return Decimal::parse_any(text); }

Decimal read_decimal_or(std::string_view text, Decimal fallback) {
    auto value = read_decimal(text);
    return value ? *value : fallback;
}

std::optional<Decimal> read_optional_decimal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The reason for the failure is dropped here, so NULL and an unreadable number look alike to
    // the caller.
    auto value = read_decimal(*text);
    if (!value) return std::nullopt;
    return *value;
}

std::optional<Day> read_optional_day(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = notation::parse_day(*text);
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace korvelin::store::invest_text
