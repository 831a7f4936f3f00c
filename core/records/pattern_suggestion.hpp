#pragma once
// One proposed alias pattern, an element of the `mark_suggest` and `untracked_suggest`
// answers.
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct PatternSuggestion {
    std::string pattern;  // alias syntax, trimmed, at least three characters
    std::string kind;     // where it was found: "название", "ИНН", "договор", "счёт", "текст"...

    static constexpr std::string_view record_name = "PatternSuggestion";
    static constexpr auto fields() {
        return std::tuple{field("pattern", &PatternSuggestion::pattern), field("kind", &PatternSuggestion::kind)};
    }
    friend bool operator==(const PatternSuggestion&, const PatternSuggestion&) = default;
};

}  // namespace korvelin::records
