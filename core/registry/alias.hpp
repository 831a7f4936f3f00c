#pragma once
// Alias patterns of the registry, also the syntax of category rules other than "mcc:":
//   "phone:<digits>"  the last ten digits with any spacing, hyphens and parentheses
//                     between them, an optional +7/7/8/007 in front, no digit around;
//   "re:<expression>" the expression, ignoring case;
//   anything else     the text itself anywhere, ignoring case.
// The prefixes are case-sensitive.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/regex.hpp"
#include "base/result.hpp"

namespace korvelin::registry {

// The head of a pattern's refusal: "псевдоним справочника не разобран: {}" with why and
// where in the pattern as typed (regex::refusal_text).
inline constexpr std::string_view kAliasUnread = "псевдоним справочника не разобран";
// The compiled pattern, or its refusal. The same text gives the same shared pattern while
// it stays in the process's cache.
Result<RegexPtr> compile_alias(std::string_view pattern);

// A pattern a user gives now holds at most this many characters; stored ones of any
// length keep working.
inline constexpr std::size_t kMaxUserPatternChars = 1000;
// "шаблон длиннее 1000 знаков" past the bound.
Status user_pattern_fits(std::string_view pattern);
// A pattern a user gives now, compiled as `compile_alias` does once it fits; the engine
// itself refuses an expression longer than one that fits can make. One whose shortest
// match is empty is refused as `refuse_empty_match` refuses it.
Result<RegexPtr> compile_user_alias(std::string_view pattern);
// A new pattern that can match the empty text (`re:^`, `re:$`, `re:(?:)`, `re:\b`,
// `re:(ООО)?`) is refused, «шаблон может совпасть с пустым текстом»: an empty match
// claims nothing, so such a pattern would be saved to claim less than it says. Patterns
// stored before still load and claim only where they take some text.
inline constexpr std::string_view kEmptyMatchRefusal = "шаблон может совпасть с пустым текстом";
Status refuse_empty_match(const Regex& compiled);
// The same for a new alias's text: one that does not compile passes here, for the
// caller's own refusal of it.
Status refuse_empty_alias(std::string_view pattern);
// `text` as an expression that matches it literally.
std::string escape_literal(std::string_view text);

}  // namespace korvelin::registry
