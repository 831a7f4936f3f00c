#pragma once
// A cheap test that lets the description resolution skip the engine for most aliases:
// a plain-text alias matches only a text that holds its longest run of Latin-ASCII and
// basic Cyrillic characters (U+0000–U+007F, U+0400–U+045F), ignoring case. Inside those
// ranges ignoring case only pairs the capital and small forms, so folding both sides to
// small letters makes the test a byte search; a text holding a character from elsewhere
// that ignoring case may take for one of them (ſ, the Kelvin sign, the old Cyrillic
// letter forms) is not folded and goes to the engine.
#include <optional>
#include <string>
#include <string_view>

namespace korvelin::registry {

// The folded run every match of the alias text holds; empty when the alias promises
// none (an expression, a phone, a text without such characters).
std::string alias_needle(std::string_view alias);
// The valid UTF-8 `text` with the capitals of those ranges made small; none when the
// text holds a character that could match one of them from outside.
std::optional<std::string> fold_for_needles(std::string_view text);

}  // namespace korvelin::registry
