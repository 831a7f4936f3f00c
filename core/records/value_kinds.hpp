#pragma once
// Which JSON shape a field's C++ type takes, shared by the writer and the reader.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvelin::records {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// Pairs and tuples, written as arrays of their elements ([id, pattern]).
template <class T>
struct is_tuple : std::false_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_tuple<std::tuple<Ts...>> : std::true_type {};

// Maps keyed by text, written as objects.
template <class T>
struct is_text_map : std::false_type {};
template <class V, class A>
struct is_text_map<std::map<std::string, V, std::less<std::string>, A>> : std::true_type {};
template <class V, class A>
struct is_text_map<std::map<std::string, V, std::less<>, A>> : std::true_type {};

}  // namespace korvelin::records
