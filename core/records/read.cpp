/*
 * Builds the refusal texts of the record reader and does its range-checked integer reads. The
 * reader templates pass in a JSON value with the limits of the target type, or a text with the
 * names it could have matched, and get back a number or an Error with the reason. No state is kept
 * between calls.
 */
#include "records/read.hpp"

#include <fmt/format.h>

namespace korvelin::records {

Error invalid_type(std::string_view expected) { return fail(std::string(expected)); }

Error missing_field(std::string_view name) { return fail("нет поля " + std::string(name)); }

Error invalid_length(std::size_t n, std::size_t expected) {
    return fail(::fmt::format("элементов в списке: {}, ожидалось {}", n, expected));
}

namespace {

// The value as a refusal shows it: its first 60 characters.
std::string shown_value(std::string_view value) {
    constexpr std::size_t kShownChars = 60;
    std::string shown;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10, so only other bytes count as a new
        // character: a two-byte Cyrillic letter counts once.
        const bool starts_char = (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80;
        // Tested before the byte is appended, so the cut never splits a character: the first byte
        // of the 61st brings the ellipsis instead.
        if (starts_char && ++chars > kShownChars) {
            shown += "…";
            break;
        }
        shown += value[i];
    }
    return shown;
}

Error unknown_with_names(std::string message, const std::vector<std::string_view>& names) {
    if (names.empty()) return fail(std::move(message));
    message += ", ожидалось одно из: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i == 0 ? "" : ", ") + std::string(names[i]);
    return fail(std::move(message));
}

}  // namespace

Error unknown_variant(std::string_view tag_key, std::string_view value, const std::vector<std::string_view>& names) {
    return unknown_with_names(::fmt::format("поле {}: неизвестное значение «{}»", tag_key, shown_value(value)), names);
}

Error unknown_value(std::string_view value, const std::vector<std::string_view>& names) {
    return unknown_with_names(::fmt::format("неизвестное значение «{}»", shown_value(value)), names);
}

namespace {

// A number of the wrong kind for an integer field: a fraction is told apart.
Error not_an_integer(const Json& value) {
    return fail(value.is_number_float() ? "ожидалось целое число" : "ожидалось число");
}

template <class T>
Error out_of_range(T min, T max) {
    return fail(::fmt::format("ожидалось число от {} до {}", min, max));
}

}  // namespace

Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max) {
    // Must come first: is_number_integer() is also true for unsigned numbers, and 2^63 read as
    // int64_t would turn negative and could pass the range check.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // A negative max is caught before the cast, which would turn -1 into 2^64-1 and let every
        // value pass. With max 127, 200 is refused.
        if (max < 0 || v > static_cast<std::uint64_t>(max)) return out_of_range(min, max);
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < min || v > max) return out_of_range(min, max);
        return v;
    }
    return not_an_integer(value);
}

Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > max) return out_of_range<std::uint64_t>(0, max);
        return v;
    }
    // The parser keeps non-negative integers unsigned, so this one is negative.
    if (value.is_number_integer()) return out_of_range<std::uint64_t>(0, max);
    return not_an_integer(value);
}

}  // namespace korvelin::records
