#include "records/read.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "records/float_text.hpp"

namespace korvelin::records {
namespace {

// A string as the reader quotes it: in double quotes, with quote, backslash and
// control characters escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
        case Json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "byte array";
        case Json::value_t::discarded: break;
    }
    return "null";
}

Error invalid_type(const Json& value, std::string_view expected) {
    return fail("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

Error invalid_value(const Json& value, std::string_view expected) {
    return fail("invalid value: " + describe(value) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view name) { return fail("missing field `" + std::string(name) + "`"); }

Error invalid_length(std::size_t n, std::string_view expected) {
    return fail("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

Error unknown_variant(std::string_view value, const std::vector<std::string_view>& names) {
    std::string expected;
    if (names.size() == 1) {
        expected = ::fmt::format("`{}`", names[0]);
    } else if (names.size() == 2) {
        expected = ::fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        expected = "one of";
        for (std::size_t i = 0; i < names.size(); ++i) expected += ::fmt::format("{}`{}`", i == 0 ? " " : ", ", names[i]);
    }
    if (names.empty()) return fail(::fmt::format("unknown variant `{}`, there are no variants", value));
    return fail(::fmt::format("unknown variant `{}`, expected {}", value, expected));
}

std::string with_elements(std::string_view what, std::size_t n) {
    return std::string(what) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (max < 0 || v > static_cast<std::uint64_t>(max)) return invalid_value(value, name);
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < min || v > max) return invalid_value(value, name);
        return v;
    }
    return invalid_type(value, name);
}

Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > max) return invalid_value(value, name);
        return v;
    }
    // The parser keeps non-negative integers unsigned, so this one is negative.
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0 || static_cast<std::uint64_t>(v) > max) return invalid_value(value, name);
        return static_cast<std::uint64_t>(v);
    }
    return invalid_type(value, name);
}

}  // namespace korvelin::records
