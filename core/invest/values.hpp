#pragma once
// The readers of the broker's values: integers sent as numbers or texts, and the
// quotation object {"units", "nano"} of money and quantities.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "base/decimal.hpp"

namespace korvelin::invest::api {

// What a reader found under a key. Absent (missing or null) keeps its old meaning of
// "none"; unreadable is something there that is no such value, and the answer holding
// it is not trusted at all.
enum class Found { absent, value, unreadable };

template <class T>
struct Reading {
    Found found = Found::absent;
    T value{};

    bool unreadable() const { return found == Found::unreadable; }
    // The value, none for the other two cases.
    std::optional<T> optional() const { return found == Found::value ? std::optional<T>(value) : std::nullopt; }
    T value_or(T fallback) const { return found == Found::value ? value : fallback; }
};

// A whole JSON number or a text of an optional sign and digits, within 64 bits.
Reading<std::int64_t> read_int(const nlohmann::json& value);
// units + nano × 10⁻⁹ exactly, each part with its own sign, trailing zeros removed.
// Unreadable when the value is no object, a part is unreadable, or |nano| passes
// 999,999,999. An empty object is 0.
Reading<Decimal> quotation_to_decimal(const nlohmann::json& value);

}  // namespace korvelin::invest::api
