#pragma once
// How a command record describes itself to the JSON writer and reader.
//
// A record is a plain aggregate with
//   static constexpr std::string_view record_name = "OpsQuery";
//   static constexpr auto fields() { return std::tuple{field("start", &OpsQuery::start), ...}; }
// The order of fields() is the JSON order, both for the object form and for the
// array form of reading.
//
// A tagged record (`op` for edits, `kind` for budget edits) holds its variants in
//   static constexpr std::string_view record_name = "Edit";
//   static constexpr std::string_view tag_key = "op";
//   std::variant<AddAlias, RemoveAlias, ...> value;
// where each variant is a record with `static constexpr std::string_view tag = "add_alias";`
// and record_name its own name ("AddAlias"), used in the reader's texts.
//
// A field of type std::pair or std::tuple is an array of its elements, [id, pattern].
//
// A member record written flat, its keys among the outer record's own
// (inline_fields(&ProposalView::preview)), is for results only: the reader has no form
// for it.
//
// An enum member is written as the text of `json_name(value)`, found by argument-
// dependent lookup beside the enum.
//
// A text field holding money ("-12.50") or a day ("2024-03-01") says so with
// money_field(…) or day_field(…) in place of field(…): the JSON is the same text, and
// the interface's types (printed by tests/tools/wire_schema) name it Money or Day.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace korvelin::records {

// The file bytes of `import_pdf`: a JSON array of numbers 0..255. A command argument
// of this type is decoded while the call's text is parsed, without a JSON tree.
using Bytes = std::vector<std::uint8_t>;

// What a text field holds, for the interface's types only.
enum class TextKind { plain, money, day };

template <class R, class T>
struct Field {
    std::string_view key;
    T R::*member;
    // Omittable: the key is left out of the output when the value is absent.
    bool omit_absent = false;
    TextKind text = TextKind::plain;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
    return {key, member, false};
}

template <class R, class T>
constexpr Field<R, T> money_field(std::string_view key, T R::*member) {
    return {key, member, false, TextKind::money};
}

template <class R, class T>
constexpr Field<R, T> day_field(std::string_view key, T R::*member) {
    return {key, member, false, TextKind::day};
}

// Only for the few result fields whose key is left out when absent.
template <class R, class T>
constexpr Field<R, T> omittable(std::string_view key, T R::*member, TextKind text = TextKind::plain) {
    return {key, member, true, text};
}

// The fields of a member record, written in place of one key.
template <class R, class T>
struct InlineFields {
    T R::*member;
};

template <class R, class T>
constexpr InlineFields<R, T> inline_fields(T R::*member) {
    return {member};
}

template <class F>
struct is_inline_fields : std::false_type {};
template <class R, class T>
struct is_inline_fields<InlineFields<R, T>> : std::true_type {};

template <class T>
concept Record = requires {
    { T::record_name } -> std::convertible_to<std::string_view>;
    T::fields();
};

template <class T>
struct is_variant : std::false_type {};
template <class... Vs>
struct is_variant<std::variant<Vs...>> : std::true_type {};

template <class T>
concept TaggedRecord = requires(const T& t) {
    { T::record_name } -> std::convertible_to<std::string_view>;
    { T::tag_key } -> std::convertible_to<std::string_view>;
    t.value;
} && is_variant<decltype(T::value)>::value;

// Calls fn(index, field) for each field of R in declared order.
template <class R, class Fn>
constexpr void for_each_field(Fn&& fn) {
    constexpr auto fields = R::fields();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn(std::integral_constant<std::size_t, I>{}, std::get<I>(fields)), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
}

template <class R>
constexpr std::size_t field_count() {
    return std::tuple_size_v<decltype(R::fields())>;
}

}  // namespace korvelin::records
