#pragma once
// A number written as printf's "%f" writes it: six decimals, rounded to nearest.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace korvelin::testing {

// Room enough for any double so written.
inline constexpr std::size_t kFixedSixRoom = 400;

// Writes `value` at `to` (kFixedSixRoom bytes) and gives the length. The text layer's
// coordinates are whole tenths: each of those is written from its count of tenths,
// which is dearer to reach through the general conversion than the rest of a row.
inline std::size_t write_fixed_six(double value, char* to) {
    // Within this bound a double lies far closer to its tenth than the sixth decimal.
    constexpr double kTenthsBound = 1e9;
    const double tenths = std::nearbyint(value * 10);
    if (std::fabs(value) < kTenthsBound && tenths / 10 == value) {
        char* at = to;
        if (std::signbit(value)) *at++ = '-';
        const auto count = static_cast<std::uint64_t>(std::fabs(tenths));
        at = std::to_chars(at, to + kFixedSixRoom, count / 10).ptr;
        *at++ = '.';
        *at++ = static_cast<char>('0' + count % 10);
        for (int zero = 0; zero < 5; ++zero) *at++ = '0';
        return static_cast<std::size_t>(at - to);
    }
    return static_cast<std::size_t>(std::to_chars(to, to + kFixedSixRoom, value, std::chars_format::fixed, 6).ptr - to);
}

}  // namespace korvelin::testing
