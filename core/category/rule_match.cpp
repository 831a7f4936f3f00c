/*
 * Both overloads apply one test and turn away empty text before the pattern runs; the second takes
 * already checked text.
 */
#include "category/rule_match.hpp"

namespace korvelin::category {

bool rule_matches_text(const Regex& pattern, std::string_view text) {
    return !text.empty() && regex::is_nonempty_match(pattern, text);
}

bool rule_matches_text(const Regex& pattern, regex::CheckedText text) {
    return !text.text().empty() && regex::is_nonempty_match(pattern, text);
}

}  // namespace korvelin::category
