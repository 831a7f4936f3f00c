#pragma once
// The reader behind records::read_args: a parsed JSON value into a record. Heavy
// (nlohmann); include only where a reader is instantiated, not in widely used headers.
//
// Failures are the reader's reasons in Russian ("ожидался текст", "нет поля name"),
// never repeating the value sent (it may be a secret); the call's frame is added by
// read_args.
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

#include "base/enum_values.hpp"
#include "base/result.hpp"
#include "records/fields.hpp"
#include "records/value_kinds.hpp"

namespace korvelin::records {

using Json = nlohmann::json;

// Where a value comes from: straight from a command argument, or from inside a tagged
// record, whose content is set aside before its variant is read.
enum class Source { Argument, Tagged };

// The reasons. `expected` is the whole phrase, "ожидался текст".
Error invalid_type(std::string_view expected);
Error missing_field(std::string_view name);
// An array of `n` elements where `expected` were due.
Error invalid_length(std::size_t n, std::size_t expected);
// A tag `tag_key` whose value names none of `names`; the value is cut to 60 characters.
Error unknown_variant(std::string_view tag_key, std::string_view value, const std::vector<std::string_view>& names);
// A text that names none of an enum's values `names`, cut as unknown_variant cuts it.
Error unknown_value(std::string_view value, const std::vector<std::string_view>& names);

// An integer of [min, max]: "ожидалось число" for a value of another type ("целое"
// for a fraction), "ожидалось число от {min} до {max}" past the range.
Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max);
Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max);

template <class T>
Status read_value(const Json& json, T& out, Source source);

// The array form of a record or a tuple: element I is read by read_at(I, element), in
// order, so a wrong element is reported before a short array.
template <std::size_t N, class ReadAt>
Status read_elements(const Json& json, ReadAt&& read_at) {
    Status status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto step = [&](auto index) {
            if (!status.ok()) return;
            if (index >= json.size()) {
                status = invalid_length(index, N);
                return;
            }
            status = read_at(index, json[index]);
        };
        (step(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<N>{});
    if (!status.ok()) return status;
    if (json.size() > N) return invalid_length(json.size(), N);
    return {};
}

template <class R>
Status read_record(const Json& json, R& out, Source source) {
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
        return read_elements<n>(json, [&](auto index, const Json& element) {
            constexpr auto fields = R::fields();
            return read_value(element, out.*(std::get<decltype(index)::value>(fields).member), source);
        });
    }
    return invalid_type("ожидался объект");
}

// A pair or tuple: an array of exactly its elements.
template <class T>
Status read_tuple(const Json& json, T& out, Source source) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    if (!json.is_array()) return invalid_type("ожидался список из " + std::to_string(n) + " элементов");
    return read_elements<n>(json, [&](auto index, const Json& element) {
        return read_value(element, std::get<decltype(index)::value>(out), source);
    });
}

template <class T>
Status read_tagged(const Json& json, T& out) {
    using Variant = decltype(T::value);
    constexpr std::size_t count = std::variant_size_v<Variant>;
    if (!json.is_object() && !json.is_array()) return invalid_type("ожидался объект");
    // The tag's value must be a text, named by its key.
    const auto tag_not_text = [] { return fail("поле " + std::string(T::tag_key) + ": ожидался текст"); };

    const Json* tag = nullptr;
    Json rest;
    if (json.is_object()) {
        rest = Json::object();
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (it.key() == T::tag_key) {
                tag = &it.value();
                if (!tag->is_string()) return tag_not_text();
            } else {
                rest[it.key()] = it.value();
            }
        }
    } else {
        if (json.empty()) return missing_field(T::tag_key);
        tag = &json[0];
        if (!tag->is_string()) return tag_not_text();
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
            status = read_record(rest, variant, Source::Tagged);
        };
        (try_variant(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<count>{});
    if (!found) return unknown_variant(T::tag_key, name, names);
    return status;
}

template <class T>
Status read_value(const Json& json, T& out, Source source) {
    if constexpr (std::is_same_v<T, Json>) {
        // Any value, taken as it is.
        out = json;
        return {};
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) return invalid_type("ожидалось true или false");
        out = json.get<bool>();
        return {};
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        KRV_TRY(auto v, read_signed(json, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        out = static_cast<T>(v);
        return {};
    } else if constexpr (std::is_integral_v<T>) {
        KRV_TRY(auto v, read_unsigned(json, std::numeric_limits<T>::max()));
        out = static_cast<T>(v);
        return {};
    } else if constexpr (std::is_same_v<T, double>) {
        if (!json.is_number()) return invalid_type("ожидалось число");
        out = json.get<double>();
        return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) return invalid_type("ожидался текст");
        out = json.get_ref<const std::string&>();
        return {};
    } else if constexpr (std::is_enum_v<T>) {
        // The text of one of the enum's values, as json_name writes it.
        if (!json.is_string()) return invalid_type("ожидался текст");
        const std::string& text = json.get_ref<const std::string&>();
        std::vector<std::string_view> names;
        bool found = false;
        enum_values::each_named<T>([&](T value) {
            const std::string_view name = json_name(value);
            names.push_back(name);
            if (!found && name == text) {
                out = value;
                found = true;
            }
        });
        if (!found) return unknown_value(text, names);
        return {};
    } else if constexpr (is_optional<T>::value) {
        if (json.is_null()) {
            out.reset();
            return {};
        }
        return read_value(json, out.emplace(), source);
    } else if constexpr (is_vector<T>::value) {
        if (!json.is_array()) return invalid_type("ожидался список");
        out.clear();
        out.reserve(json.size());
        for (const auto& item : json) {
            KRV_CHECK(read_value(item, out.emplace_back(), source));
        }
        return {};
    } else if constexpr (is_tuple<T>::value) {
        return read_tuple(json, out, source);
    } else if constexpr (is_text_map<T>::value) {
        if (!json.is_object()) return invalid_type("ожидался объект");
        out.clear();
        for (auto it = json.begin(); it != json.end(); ++it) {
            KRV_CHECK(read_value(it.value(), out[it.key()], source));
        }
        return {};
    } else if constexpr (TaggedRecord<T>) {
        return read_tagged(json, out);
    } else if constexpr (Record<T>) {
        return read_record(json, out, source);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reader for this type");
    }
}

}  // namespace korvelin::records
