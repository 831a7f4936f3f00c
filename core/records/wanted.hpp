#pragma once
// What of a call's text a command reads: the keys its arguments record declares, at every
// depth, so that the call reader builds those and reads past everything else. Worked out
// once per arguments record from the record's own fields (read_args.hpp).
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "records/fields.hpp"
#include "records/value_kinds.hpp"

namespace korvelin::records {

// What of one value is read. An object keeps the keys named in `keys` (each with what of
// its value is read) and, with `any_key`, every other key too; an array keeps its elements
// when `element` is given; a value `whole` is kept as sent. An object or array where
// nothing inside is read (a text was due) is kept empty, so the reader still names the
// kind it wanted.
struct Wanted {
    bool whole = false;
    std::map<std::string, std::shared_ptr<const Wanted>, std::less<>> keys;
    std::shared_ptr<const Wanted> any_key;
    std::shared_ptr<const Wanted> element;

    // What is read of the value under `key` of an object read as this; null when nothing.
    const Wanted* under(std::string_view key) const {
        if (whole) return this;
        if (auto it = keys.find(key); it != keys.end()) return it->second.get();
        return any_key.get();
    }
    // What is read of each element of an array read as this; null when nothing.
    const Wanted* each() const { return whole ? this : element.get(); }
};

namespace wanted_detail {

// Deeper than any record nests: past it a value is kept whole, as the reader met it before.
inline constexpr int kMostDepth = 32;

std::shared_ptr<const Wanted> merged(const std::shared_ptr<const Wanted>& a, const std::shared_ptr<const Wanted>& b);

inline std::shared_ptr<const Wanted> whole() {
    auto w = std::make_shared<Wanted>();
    w->whole = true;
    return w;
}

template <class T>
std::shared_ptr<const Wanted> of(int depth);

// Each field's key with what of its value is read, into `out`; `elements` gathers every
// field's for the record's array form.
template <class R>
void add_fields(Wanted& out, std::shared_ptr<const Wanted>& elements, int depth) {
    for_each_field<R>([&](auto, const auto& f) {
        using Member = std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>;
        std::shared_ptr<const Wanted> value = of<Member>(depth + 1);
        elements = merged(elements, value);
        auto& slot = out.keys[std::string(f.key)];
        slot = merged(slot, value);
    });
}

template <class T>
std::shared_ptr<const Wanted> of(int depth) {
    if (depth > kMostDepth) return whole();
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return whole();
    } else if constexpr (is_optional<T>::value) {
        return of<typename T::value_type>(depth);
    } else if constexpr (is_vector<T>::value) {
        auto w = std::make_shared<Wanted>();
        w->element = of<typename T::value_type>(depth + 1);
        return w;
    } else if constexpr (is_tuple<T>::value) {
        auto w = std::make_shared<Wanted>();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((w->element = merged(w->element, of<std::tuple_element_t<I, T>>(depth + 1))), ...);
        }(std::make_index_sequence<std::tuple_size_v<T>>{});
        if (!w->element) w->element = std::make_shared<Wanted>();
        return w;
    } else if constexpr (is_text_map<T>::value) {
        auto w = std::make_shared<Wanted>();
        w->any_key = of<typename T::mapped_type>(depth + 1);
        return w;
    } else if constexpr (TaggedRecord<T>) {
        // The tag and every variant's fields; an array form is the tag and then the fields.
        auto w = std::make_shared<Wanted>();
        std::shared_ptr<const Wanted> elements = std::make_shared<Wanted>();
        w->keys[std::string(T::tag_key)] = std::make_shared<Wanted>();
        using Variant = decltype(T::value);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (add_fields<std::variant_alternative_t<I, Variant>>(*w, elements, depth), ...);
        }(std::make_index_sequence<std::variant_size_v<Variant>>{});
        w->element = elements;
        return w;
    } else if constexpr (Record<T>) {
        auto w = std::make_shared<Wanted>();
        std::shared_ptr<const Wanted> elements;
        add_fields<T>(*w, elements, depth);
        w->element = elements ? elements : std::make_shared<Wanted>();
        return w;
    } else {
        // A text, a number, a flag or an enum's text: nothing inside is read.
        return std::make_shared<Wanted>();
    }
}

// An arguments record: its fields, named or not as a record (read_args reads them itself).
template <class A>
std::shared_ptr<const Wanted> of_arguments() {
    auto w = std::make_shared<Wanted>();
    std::shared_ptr<const Wanted> elements;
    add_fields<A>(*w, elements, 0);
    return w;
}

}  // namespace wanted_detail

// What of a call the arguments record `A` reads, worked out once.
template <class A>
const Wanted& wanted_of() {
    static const std::shared_ptr<const Wanted> wanted = wanted_detail::of_arguments<A>();
    return *wanted;
}

}  // namespace korvelin::records
