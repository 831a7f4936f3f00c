#pragma once
// The arrays that list every value of a kind enum, checked against the enum itself at
// compile time: a value added to the enum and not to its array stops the build, so a
// walk over the array (a reader of stored texts, a test over every kind) misses none.
#include <cstddef>
#include <utility>
#include <string_view>

namespace korvelin::enum_values {

// Whether the enum gives `Value` a name. The compiler spells a template argument in the
// function's signature by its name when it has one, and as a cast "(Kind)5" when not
// (GCC and clang alike).
template <auto Value>
consteval bool is_named() {
    const std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view argument = "Value = ";
    const std::size_t at = signature.find(argument);
    if (at == std::string_view::npos || at + argument.size() >= signature.size()) return false;
    const char first = signature[at + argument.size()];
    return first != '(' && !(first >= '0' && first <= '9') && first != '-';
}

namespace probe {
enum class Probe { only };
}  // namespace probe
static_assert(is_named<probe::Probe::only>() && !is_named<static_cast<probe::Probe>(1)>(),
              "the compiler spells an enum's values as is_named reads them");

// Every value of the enum in its order: the first is 0, each next one more, and the
// enum names no value past the last.
template <class Enum, std::size_t N>
consteval bool lists_every_value(const Enum (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(values[i]) != i) return false;
    return !is_named<static_cast<Enum>(N)>();
}

// Calls `visit` with every value the enum names, from 0 on in order (the first 64 at
// most): the values of an enum whose every value has a name, with no list to keep.
template <class Enum, class Visit>
void each_named(Visit&& visit) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool going = true;
        ((going = going && is_named<static_cast<Enum>(I)>(), going ? visit(static_cast<Enum>(I)) : void()), ...);
    }(std::make_index_sequence<64>{});
}

}  // namespace korvelin::enum_values
