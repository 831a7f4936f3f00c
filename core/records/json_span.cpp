/*
 * Finds where a JSON value ends without parsing it. value_span chooses by the first character and
 * leaves strings to string_end, so a bracket inside quotes never counts towards the depth. Text
 * that runs out gives kNone for a string or container, while a bare value simply ends there.
 */
#include "records/json_span.hpp"

#include <algorithm>
#include <array>

namespace korvelin::records::json_span {
namespace {

// The characters that open or close a container or a string; inside an array of
// numbers nothing else needs a look.
constexpr std::array<bool, 256> kMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'"', '[', ']', '{', '}'}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

}  // namespace

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
}

std::size_t string_end(std::string_view s, std::size_t i) {
    for (++i; i < s.size(); ++i) {
        // Steps over the escaped character unseen, so \" does not close the string.
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return kNone;
}

ValueSpan value_span(std::string_view s, std::size_t i) {
    if (i >= s.size()) return {};
    if (s[i] == '"') return {string_end(s, i), 0};
    if (s[i] == '{' || s[i] == '[') {
        std::size_t depth = 0, deepest = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (!kMarks[static_cast<unsigned char>(c)]) {
                ++i;
                continue;
            }
            if (c == '"') {
                i = string_end(s, i);
                if (i == kNone) return {};
                continue;
            }
            if (c == '{' || c == '[') {
                // The peak is kept because depth falls again: [[1],[2]] returns to 1 between the
                // inner arrays and reports 2.
                deepest = std::max(deepest, ++depth);
            } else if (--depth == 0) {
                return {i + 1, deepest};
            }
            ++i;
        }
        return {};
    }
    const std::size_t begin = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    // Nothing consumed, as when a comma stands at `i`, counts as no value.
    return {i == begin ? kNone : i, 0};
}

}  // namespace korvelin::records::json_span
