/*
 * Turns a value into JSON by appending to one string, with the branch chosen at compile time from
 * the value's type. to_json starts the string and calls write_value; for a record that goes on to
 * write_fields, which calls write_value again for each member, so the recursion follows the
 * nesting of the types. Within one object a `first` flag is passed by reference to place the
 * commas. The first type test that fits wins, so their order matters.
 */
#pragma once
// The writer behind records::to_json. Include only where a record's writer is
// instantiated (KRV_RECORDS_WRITE), not in widely used headers.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "records/fields.hpp"
#include "records/json.hpp"
#include "records/json_text.hpp"
#include "records/shared_list.hpp"
#include "records/value_kinds.hpp"

namespace korvelin::records {
namespace write_detail {

inline void append_key(std::string& out, bool& first, std::string_view key) {
    if (!first) out += ',';
    first = false;
    append_text(out, key);
    out += ':';
}

// Positions of a map's keys in ascending byte order of the text as written (a key
// with invalid UTF-8 is written with U+FFFD, which can move it).
std::vector<std::size_t> written_key_order(const std::vector<std::string_view>& keys);

}  // namespace write_detail

// Declared ahead because write_fields calls it: for a type such as std::string, argument-dependent
// lookup would not find the later definition.
template <class T>
void write_value(std::string& out, const T& value);

template <class R>
void write_fields(std::string& out, bool& first, const R& record) {
    for_each_field<R>([&](auto, const auto& f) {
        const auto& member = record.*(f.member);
        if constexpr (is_inline_fields<std::remove_cvref_t<decltype(f)>>::value) {
            // Same `out` and `first`, and no key or braces, so the inner fields land in the parent
            // object: after {"a":1 an inner b continues as ,"b":2.
            write_fields(out, first, member);
        } else {
            if constexpr (is_optional<std::remove_cvref_t<decltype(member)>>::value) {
                // Leaves the lambda for this field only. It has to come before append_key, or a
                // comma and a key without a value would remain.
                if (f.omit_absent && !member) return;
            }
            write_detail::append_key(out, first, f.key);
            write_value(out, member);
        }
    });
}

template <class T>
void write_value(std::string& out, const T& value) {
    using namespace write_detail;
    // Must precede the integral test: bool is an integral type too and would come out as 1 or 0.
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        // uint8_t and friends are numbers here, never characters.
        if constexpr (std::is_signed_v<T>) {
            out += std::to_string(static_cast<long long>(value));
        } else {
            out += std::to_string(static_cast<unsigned long long>(value));
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        append_float(out, static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        append_text(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        append_text(out, json_name(value));
    } else if constexpr (std::is_same_v<T, Decimal>) {
        append_money(out, value);
    } else if constexpr (std::is_same_v<T, Day>) {
        append_day(out, value);
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            write_value(out, *value);
        } else {
            // Reached by empty list elements and by empty fields not marked omit_absent.
            out += "null";
        }
    } else if constexpr (is_vector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            write_value(out, item);
        }
        out += ']';
    } else if constexpr (is_shared_list<T>::value) {
        // The lambda gets the plain vector and so takes the branch above. For a list that holds
        // rows, `text` is the kept copy rather than `out`; a default-made list writes [] straight
        // into `out`.
        value.append_written(out, [](std::string& text, const auto& rows) { write_value(text, rows); });
    } else if constexpr (is_tuple<T>::value) {
        out += '[';
        std::apply(
            [&](const auto&... items) {
                // The comma fold runs left to right, so elements keep their positions: the pair
                // (1, "a") gives [1,"a"], and an empty tuple gives [].
                bool first = true;
                ((out += (first ? "" : ","), first = false, write_value(out, items)), ...);
            },
            value);
        out += ']';
    } else if constexpr (is_text_map<T>::value) {
        std::vector<std::string_view> keys;
        // Pointers into `value`, parallel to `keys`, so one position picks both and no mapped
        // value is copied.
        std::vector<const typename T::mapped_type*> values;
        keys.reserve(value.size());
        values.reserve(value.size());
        for (const auto& [k, v] : value) {
            keys.push_back(k);
            values.push_back(&v);
        }
        out += '{';
        bool first = true;
        for (std::size_t i : written_key_order(keys)) {
            if (!first) out += ',';
            first = false;
            append_text(out, keys[i]);
            out += ':';
            write_value(out, *values[i]);
        }
        out += '}';
    } else if constexpr (TaggedRecord<T>) {
        out += '{';
        bool first = true;
        // Writing the tag key clears `first`, so each field of the variant that follows is
        // preceded by a comma. The tag's text must be appended before those fields.
        write_detail::append_key(out, first, T::tag_key);
        // A variant left without a value by an exception makes std::visit throw
        // std::bad_variant_access.
        std::visit(
            [&](const auto& variant) {
                append_text(out, std::remove_cvref_t<decltype(variant)>::tag);
                write_fields(out, first, variant);
            },
            value.value);
        out += '}';
    } else if constexpr (Record<T>) {
        out += '{';
        bool first = true;
        // When every field is omitted the result is {}.
        write_fields(out, first, value);
        out += '}';
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated for an
        // unsupported type.
        static_assert(sizeof(T) == 0, "no JSON writer for this type");
    }
}

// Code that does not see this body links to the instantiation made by KRV_RECORDS_WRITE, so each
// result type needs one.
template <class T>
std::string to_json(const T& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace korvelin::records

// Instantiates records::to_json for one result type, once, in core/records/answers.cpp.
#define KRV_RECORDS_WRITE(...) template std::string korvelin::records::to_json<__VA_ARGS__>(const __VA_ARGS__&)
