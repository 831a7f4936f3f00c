#pragma once
// The reader behind records::read_args: a parsed JSON value into a record. Heavy
// (nlohmann); include only where a reader is instantiated, not in widely used headers.
//
// Failures are the reader's English reasons ("invalid type: null, expected a string");
// the call's frame is added by read_args.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "records/fields.hpp"
#include "records/value_kinds.hpp"

namespace korvelin::records {

using Json = nlohmann::json;

// Where a value comes from: straight from a command argument, or from inside a tagged
// record, whose content is set aside before its variant is read. Only the text for an
// array with too many elements differs.
enum class Source { Argument, Tagged };

// The reasons.
std::string describe(const Json& value);  // "integer `5`", "string \"x\"", "map"
Error invalid_type(const Json& value, std::string_view expected);
Error invalid_value(const Json& value, std::string_view expected);
Error missing_field(std::string_view name);
Error invalid_length(std::size_t n, std::string_view expected);
Error unknown_variant(std::string_view value, const std::vector<std::string_view>& names);
// "struct OpsQuery with 9 elements", "1 element in sequence".
std::string with_elements(std::string_view what, std::size_t n);
std::string elements_in_sequence(std::size_t n);

Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name);
Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name);

namespace read_detail {

// The reader's short name of an integer type: i32, i64, u8; an unsigned 64-bit
// count is the machine word, usize.
template <class T>
constexpr std::string_view integer_name() {
    constexpr std::size_t bits = sizeof(T) * 8;
    if constexpr (std::is_signed_v<T>) {
        return bits == 8 ? "i8" : bits == 16 ? "i16" : bits == 32 ? "i32" : "i64";
    } else {
        return bits == 8 ? "u8" : bits == 16 ? "u16" : bits == 32 ? "u32" : "usize";
    }
}

// "struct OpsQuery" or "struct variant Edit::AddAlias".
struct RecordWhat {
    std::string_view outer;  // the tagged record, empty for a plain record
    std::string_view name;
    std::string text() const {
        if (outer.empty()) return "struct " + std::string(name);
        return "struct variant " + std::string(outer) + "::" + std::string(name);
    }
};

}  // namespace read_detail

template <class T>
Status read_value(const Json& json, T& out, Source source);

// The array form of a record or a tuple: element I is read by read_at(I, element), in
// order, so a wrong element is reported before a short array. `too_few` is the
// expectation when elements run out.
template <std::size_t N, class ReadAt>
Status read_elements(const Json& json, Source source, std::string_view too_few, ReadAt&& read_at) {
    Status status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto step = [&](auto index) {
            if (!status.ok()) return;
            if (index >= json.size()) {
                status = invalid_length(index, too_few);
                return;
            }
            status = read_at(index, json[index]);
        };
        (step(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<N>{});
    if (!status.ok()) return status;
    if (json.size() > N) {
        if (source == Source::Argument) return invalid_length(json.size(), "fewer elements in array");
        return invalid_length(json.size(), elements_in_sequence(N));
    }
    return {};
}

template <class R>
Status read_record(const Json& json, R& out, Source source, read_detail::RecordWhat what) {
    constexpr std::size_t n = field_count<R>();
    if (json.is_object()) {
        std::array<bool, n> seen{};
        Status status;
        // Keys in ascending byte order (the object's own order), so the failure names
        // the key that sorts first.
        for (auto it = json.begin(); it != json.end() && status.ok(); ++it) {
            const std::string& key = it.key();
            for_each_field<R>([&](auto index, const auto& f) {
                if (!status.ok() || seen[index] || f.key != key) return;
                seen[index] = true;
                status = read_value(it.value(), out.*(f.member), source);
            });
        }
        if (!status.ok()) return status;
        for_each_field<R>([&](auto index, const auto& f) {
            using Member = std::remove_cvref_t<decltype(out.*(f.member))>;
            if (!status.ok() || seen[index] || is_optional<Member>::value) return;
            status = missing_field(f.key);
        });
        return status;
    }
    if (json.is_array()) {
        return read_elements<n>(json, source, with_elements(what.text(), n), [&](auto index, const Json& element) {
            constexpr auto fields = R::fields();
            return read_value(element, out.*(std::get<decltype(index)::value>(fields).member), source);
        });
    }
    return invalid_type(json, what.text());
}

// A pair or tuple: an array of exactly its elements ("a tuple of size 2").
template <class T>
Status read_tuple(const Json& json, T& out, Source source) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string what = "a tuple of size " + std::to_string(n);
    if (!json.is_array()) return invalid_type(json, what);
    return read_elements<n>(json, source, what, [&](auto index, const Json& element) {
        return read_value(element, std::get<decltype(index)::value>(out), source);
    });
}

template <class T>
Status read_tagged(const Json& json, T& out) {
    using Variant = decltype(T::value);
    constexpr std::size_t count = std::variant_size_v<Variant>;
    const std::string expected = "internally tagged enum " + std::string(T::record_name);
    if (!json.is_object() && !json.is_array()) return invalid_type(json, expected);

    const Json* tag = nullptr;
    Json rest;
    if (json.is_object()) {
        rest = Json::object();
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (it.key() == T::tag_key) {
                tag = &it.value();
                if (!tag->is_string()) return invalid_type(*tag, "variant identifier");
            } else {
                rest[it.key()] = it.value();
            }
        }
    } else {
        if (json.empty()) return missing_field(T::tag_key);
        tag = &json[0];
        if (!tag->is_string()) return invalid_type(*tag, "variant identifier");
        rest = Json(json.begin() + 1, json.end());
    }
    if (tag == nullptr) return missing_field(T::tag_key);

    const auto& name = tag->template get_ref<const std::string&>();
    Status status = fail("");
    bool found = false;
    std::vector<std::string_view> names;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto try_variant = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
            using V = std::variant_alternative_t<K, Variant>;
            names.push_back(V::tag);
            if (found || V::tag != name) return;
            found = true;
            auto& variant = out.value.template emplace<K>();
            status = read_record(rest, variant, Source::Tagged, {T::record_name, V::record_name});
        };
        (try_variant(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<count>{});
    if (!found) return unknown_variant(name, names);
    return status;
}

template <class T>
Status read_value(const Json& json, T& out, Source source) {
    using namespace read_detail;
    if constexpr (std::is_same_v<T, Json>) {
        // Any value, taken as it is.
        out = json;
        return {};
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) return invalid_type(json, "a boolean");
        out = json.get<bool>();
        return {};
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        KRV_TRY(auto v, read_signed(json, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                    integer_name<T>()));
        out = static_cast<T>(v);
        return {};
    } else if constexpr (std::is_integral_v<T>) {
        KRV_TRY(auto v, read_unsigned(json, std::numeric_limits<T>::max(), integer_name<T>()));
        out = static_cast<T>(v);
        return {};
    } else if constexpr (std::is_same_v<T, double>) {
        if (!json.is_number()) return invalid_type(json, "f64");
        out = json.get<double>();
        return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) return invalid_type(json, "a string");
        out = json.get_ref<const std::string&>();
        return {};
    } else if constexpr (is_optional<T>::value) {
        if (json.is_null()) {
            out.reset();
            return {};
        }
        return read_value(json, out.emplace(), source);
    } else if constexpr (is_vector<T>::value) {
        if (!json.is_array()) return invalid_type(json, "a sequence");
        out.clear();
        out.reserve(json.size());
        for (const auto& item : json) {
            KRV_CHECK(read_value(item, out.emplace_back(), source));
        }
        return {};
    } else if constexpr (is_tuple<T>::value) {
        return read_tuple(json, out, source);
    } else if constexpr (is_text_map<T>::value) {
        if (!json.is_object()) return invalid_type(json, "a map");
        out.clear();
        for (auto it = json.begin(); it != json.end(); ++it) {
            KRV_CHECK(read_value(it.value(), out[it.key()], source));
        }
        return {};
    } else if constexpr (TaggedRecord<T>) {
        return read_tagged(json, out);
    } else if constexpr (Record<T>) {
        return read_record(json, out, source, {{}, T::record_name});
    } else {
        static_assert(sizeof(T) == 0, "no JSON reader for this type");
    }
}

}  // namespace korvelin::records
