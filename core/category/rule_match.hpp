#pragma once
// The test of one compiled category rule against one text.
#include <string_view>

#include "base/regex.hpp"

namespace korvelin::category {

// True when the pattern matches somewhere in the text. An empty text never matches,
// even for a pattern that matches nothing; a matcher limit reached counts as no match.
bool rule_matches_text(const Regex& pattern, std::string_view text);
bool rule_matches_text(const Regex& pattern, regex::CheckedText text);

}  // namespace korvelin::category
