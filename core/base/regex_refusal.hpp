#pragma once
// Why the engine refused a pattern, in words a user can act on, and where.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/regex.hpp"

namespace korvelin::regex {

// Where the text a user typed sits in an expression made from it: the expression's first
// `added` bytes are the program's ("(?i)"), the rest is the user's text after the first
// `typed_before` characters of what was typed (a prefix such as "re:").
struct TypedPlace {
    std::size_t added = 0;
    std::size_t typed_before = 0;
};

// The engine's refusal `code` of `expression` at byte `offset` as "{reason} на N-м знаке",
// or "{reason} в конце шаблона", N counted in the characters the user typed from 1; a
// refusal of the whole pattern (too long, too large) has no place. A code without a
// reason of its own reads "шаблон не разобран".
std::string refusal_text(int code, std::string_view expression, std::size_t offset, TypedPlace typed);

// Compiles an expression made from what a user typed as `compile` does, its refusal's
// place counted as `typed` tells.
Result<RegexPtr> compile_typed(std::string_view expression, TypedPlace typed,
                               std::optional<std::size_t> max_bytes = std::nullopt);

}  // namespace korvelin::regex
