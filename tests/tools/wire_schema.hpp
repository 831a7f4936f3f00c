#pragma once
// The interface's wire types printed from the C++ records: each record's fields() in
// the JSON writer's own terms (records/fields.hpp, records/value_kinds.hpp), so a record
// and its TypeScript type cannot drift apart unseen.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "records/fields.hpp"
#include "records/shared_list.hpp"
#include "records/value_kinds.hpp"

namespace korvelin::wire {

// Which way a record travels: a record the reader takes may leave its optional keys
// out; an answer writes every key but the omittable ones.
enum class Side { argument, answer };

// A record without a record_name (the argument records of the commands) is written in
// place, as an object type.
template <class T>
concept Fielded = requires { T::fields(); };

// The texts of an enum, in its order, by the function that writes them: each of these
// functions answers its last or default text for a value past the end, so the first
// text seen twice ends the enum.
template <class E, class Text>
std::vector<std::string> enum_texts(Text text) {
    std::vector<std::string> out;
    for (int i = 0; i < 256; ++i) {
        std::string next(text(static_cast<E>(i)));
        for (const std::string& seen : out)
            if (seen == next) return out;
        out.push_back(std::move(next));
    }
    return out;
}

// The enum's own name, without its namespace, as the compiler spells the type.
template <class E>
std::string enum_name() {
    std::string_view signature = __PRETTY_FUNCTION__;
    const std::size_t with = signature.find("E = ");
    std::string_view name = signature.substr(with + 4);
    name = name.substr(0, name.find_first_of(";]"));
    return std::string(name.substr(name.rfind("::") + 2));
}

inline std::string literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, '\'').append(text).append(1, '\'');
    return out;
}

inline std::string union_of(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out.append(" | ");
        out.append(literal(text));
    }
    return out;
}

struct Schema {
    // Declarations in the order first reached, each "export …" text once.
    std::vector<std::string> order;
    std::map<std::string, std::string> declared;
    // Records some command reads: their optional keys may be left out.
    std::set<std::string> read;
    // Text fields whose texts are a kind table's: "Record.key" → the union's name.
    std::map<std::string, std::string> narrowed;
    // The first conflict met: two shapes under one name.
    std::string error;

    void declare(const std::string& name, const std::string& text) {
        auto [it, fresh] = declared.emplace(name, text);
        if (fresh) {
            order.push_back(name);
        } else if (it->second != text && error.empty()) {
            error = "two shapes named " + name + ":\n" + it->second + "\n" + text;
        }
    }


    // A text field written from a kind table's texts, as a named union.
    void narrow(const std::string& record, const std::string& key, const std::string& type,
                const std::vector<std::string>& texts) {
        narrowed[record + "." + key] = type;
        declare(type, "export type " + type + " = " + union_of(texts) + ";\n");
    }
};

inline std::string in_array(const std::string& element) {
    return element.find(' ') == std::string::npos || element.starts_with('{') ? element + "[]"
                                                                               : "(" + element + ")[]";
}

template <class T>
std::string type_of(Schema& schema, Side side, const std::string& text = "string");

template <class R>
void object_fields(Schema& schema, Side side, std::string& out, std::string_view record, std::string_view indent,
                   std::string_view separator) {
    records::for_each_field<R>([&](auto, const auto& f) {
        using F = std::remove_cvref_t<decltype(f)>;
        using Member = std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>;
        if constexpr (records::is_inline_fields<F>::value) {
            object_fields<Member>(schema, side, out, Member::record_name, indent, separator);
        } else {
            std::string text = "string";
            if (f.text == records::TextKind::money) text = "Money";
            if (f.text == records::TextKind::day) text = "Day";
            const auto narrowed = schema.narrowed.find(std::string(record) + "." + std::string(f.key));
            if (narrowed != schema.narrowed.end()) text = narrowed->second;
            std::string key(f.key);
            std::string type;
            if constexpr (records::is_optional<Member>::value) {
                const bool may_omit =
                    f.omit_absent || (record.empty() ? side == Side::argument : schema.read.contains(std::string(record)));
                if (f.omit_absent) {
                    type = type_of<typename Member::value_type>(schema, side, text);
                } else {
                    type = type_of<Member>(schema, side, text);
                }
                if (may_omit) key += "?";
            } else {
                type = type_of<Member>(schema, side, text);
            }
            out += std::string(indent) + key + ": " + type + std::string(separator);
        }
    });
}

template <class R>
std::string interface_text(Schema& schema, Side side, const std::string& name, const std::string& tag_line) {
    std::string out = "export interface " + name + " {\n" + tag_line;
    object_fields<R>(schema, side, out, name, "  ", ";\n");
    return out + "}\n";
}

template <class T>
std::string type_of(Schema& schema, Side side, const std::string& text) {
    if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<T>) {
        return "number";
    } else if constexpr (std::is_floating_point_v<T>) {
        // A number that is not finite is written as null.
        return "number | null";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return text;
    } else if constexpr (std::is_enum_v<T>) {
        const std::string name = enum_name<T>();
        schema.declare(name, "export type " + name + " = " +
                                 union_of(enum_texts<T>([](T value) { return json_name(value); })) + ";\n");
        return name;
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return "Money";
    } else if constexpr (std::is_same_v<T, Day>) {
        return "Day";
    } else if constexpr (records::is_optional<T>::value) {
        const std::string present = type_of<typename T::value_type>(schema, side, text);
        return present.ends_with(" | null") ? present : present + " | null";
    } else if constexpr (records::is_vector<T>::value) {
        return in_array(type_of<typename T::value_type>(schema, side, text));
    } else if constexpr (records::is_shared_list<T>::value) {
        return in_array(type_of<typename T::value_type>(schema, side, text));
    } else if constexpr (records::is_tuple<T>::value) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::string out;
            ((out += (I == 0 ? "" : ", ") + type_of<std::tuple_element_t<I, T>>(schema, side, text)), ...);
            return "[" + out + "]";
        }(std::make_index_sequence<std::tuple_size_v<T>>{});
    } else if constexpr (records::is_text_map<T>::value) {
        return "Record<string, " + type_of<typename T::mapped_type>(schema, side, text) + ">";
    } else if constexpr (records::TaggedRecord<T>) {
        const std::string name(T::record_name);
        // Reserved before the variants, so the union comes before them.
        if (!schema.declared.contains(name)) schema.declare(name, "");
        std::string members;
        [&]<class... Vs>(std::variant<Vs...>*) {
            ((members += "\n  | " + type_of<Vs>(schema, side, "  " + std::string(T::tag_key) + ": " + literal(Vs::tag) + ";\n")),
             ...);
        }(static_cast<decltype(T::value)*>(nullptr));
        schema.declared[name] = "export type " + name + " =" + members + ";\n";
        return name;
    } else if constexpr (records::Record<T>) {
        const std::string name(T::record_name);
        // A variant of a tagged record gets its tag's line first, handed in as `text`.
        std::string tag_line;
        if constexpr (requires { T::tag; }) tag_line = text;
        schema.declare(name, interface_text<T>(schema, side, name, tag_line));
        return name;
    } else if constexpr (Fielded<T>) {
        std::string out = "{ ";
        object_fields<T>(schema, side, out, "", "", "; ");
        if (out.size() > 2) out.resize(out.size() - 2);
        return out + " }";
    } else {
        static_assert(sizeof(T) == 0, "no wire type for this C++ type");
    }
}

}  // namespace korvelin::wire
