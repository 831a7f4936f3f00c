#pragma once
// The test of one compiled category rule against one text.
#include <string_view>

#include "base/regex.hpp"

namespace korvelin::category {

// True when the pattern takes some of the text somewhere: an empty match claims nothing
// (a rule `re:^` or `re:\b` stored before such patterns were refused matches nowhere,
// `re:(ООО)?` only where ООО stands), as an alias's empty match claims nothing. An empty
// text never matches; a matcher limit reached counts as no match.
bool rule_matches_text(const Regex& pattern, std::string_view text);
bool rule_matches_text(const Regex& pattern, regex::CheckedText text);

}  // namespace korvelin::category
