#pragma once
// Alias patterns of the registry, also the syntax of category rules other than "mcc:":
//   "phone:<digits>"  the last ten digits with any spacing, hyphens and parentheses
//                     between them, an optional +7/7/8/007 in front, no digit around;
//   "re:<expression>" the expression, ignoring case;
//   anything else     the text itself anywhere, ignoring case.
// The prefixes are case-sensitive.
#include <string>
#include <string_view>

#include "base/regex.hpp"
#include "base/result.hpp"

namespace korvelin::registry {

// The compiled pattern, or "псевдоним справочника не разобран: {}" with the engine's
// description of the error. The same text gives the same shared pattern while it stays
// in the process's cache.
Result<RegexPtr> compile_alias(std::string_view pattern);
// `text` as an expression that matches it literally.
std::string escape_literal(std::string_view text);

}  // namespace korvelin::registry
