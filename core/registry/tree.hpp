#pragma once
// Lenient reads of a registry tree: a missing member, or one of another JSON type,
// reads as the empty text, false or no elements. Shared by the registry builder and
// the legacy file import, which read the same shape.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvelin::registry::tree {

inline const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline std::string text(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

inline bool flag(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// The elements of an array member; an empty array when it is not one.
inline const nlohmann::json& elements(const nlohmann::json& object, std::string_view key) {
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_array() ? *value : empty;
}

// The text elements of an array member, others skipped.
inline std::vector<std::string> texts(const nlohmann::json& object, std::string_view key) {
    std::vector<std::string> out;
    for (const nlohmann::json& item : elements(object, key))
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

}  // namespace korvelin::registry::tree
