#pragma once
// Values written as text in the tax tests' tables.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin {

// Failures show amounts as text.
inline void PrintTo(const Decimal& value, std::ostream* out) { *out << value.to_string(); }

}  // namespace korvelin

namespace korvelin::testing {

inline Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// The ±largest amount that fits 64-bit kopecks.
inline constexpr const char* kLargestKopecks = "92233720368547758.07";
inline constexpr const char* kSmallestKopecks = "-92233720368547758.07";

template <class T>
std::string text_or_none(const std::optional<T>& value) {
    if (!value) return "-";
    if constexpr (std::is_same_v<T, Day>) {
        return day::iso(*value);
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return value->to_string();
    } else {
        return std::to_string(*value);
    }
}

}  // namespace korvelin::testing
