#include "invest/values.hpp"

#include <charconv>
#include <string>

namespace korvelin::invest::api {
namespace {

constexpr std::int64_t kMostNano = 999'999'999;

std::optional<std::int64_t> read_int_text(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // from_chars takes a "-" itself but nothing else before the digits.
    std::string_view unsigned_part = digits.starts_with('-') ? digits.substr(1) : digits;
    if (unsigned_part.empty() || unsigned_part.front() < '0' || unsigned_part.front() > '9') return std::nullopt;
    if (digits.size() != text.size() && digits.starts_with('-')) return std::nullopt;  // "+-1"
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

Reading<std::int64_t> read_int(const nlohmann::json& value) {
    if (value.is_null()) return {};
    const Reading<std::int64_t> unreadable{.found = Found::unreadable};
    // The parser keeps whole numbers as integers and everything with a fraction, an
    // exponent or past 64 bits as a float.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const std::uint64_t n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(INT64_MAX)) return unreadable;
            return {.found = Found::value, .value = static_cast<std::int64_t>(n)};
        }
        return {.found = Found::value, .value = value.get<std::int64_t>()};
    }
    if (value.is_string()) {
        auto read = read_int_text(value.get_ref<const std::string&>());
        if (!read) return unreadable;
        return {.found = Found::value, .value = *read};
    }
    return unreadable;
}

Reading<Decimal> quotation_to_decimal(const nlohmann::json& value) {
    if (value.is_null()) return {};
    const Reading<Decimal> unreadable{.found = Found::unreadable};
    if (!value.is_object()) return unreadable;
    std::int64_t units = 0;
    std::int64_t nano = 0;
    // A part that is missing or null is 0.
    if (auto found = value.find("units"); found != value.end()) {
        auto read = read_int(*found);
        if (read.unreadable()) return unreadable;
        units = read.value_or(0);
    }
    if (auto found = value.find("nano"); found != value.end()) {
        auto read = read_int(*found);
        if (read.unreadable()) return unreadable;
        nano = read.value_or(0);
    }
    // A fraction of a unit: a nano past it would add whole units no "units" sent.
    if (nano > kMostNano || nano < -kMostNano) return unreadable;
    // Each part keeps its own sign; a 64-bit count of units and of nanos always fit.
    auto magnitude = [](std::int64_t n) {
        return n < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(n)) : static_cast<unsigned __int128>(n);
    };
    auto whole = Decimal::from_parts(units < 0, magnitude(units), 0);
    auto fraction = Decimal::from_parts(nano < 0, magnitude(nano), 9);
    if (!whole || !fraction) return unreadable;
    auto sum = whole->add(*fraction);
    if (!sum) return unreadable;
    return {.found = Found::value, .value = sum->normalize()};
}

}  // namespace korvelin::invest::api
