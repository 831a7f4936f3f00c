#pragma once
// One proposed alias pattern, an element of the `mark_suggest` and `untracked_suggest`
// answers.
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

// Where a suggested pattern was found, as the interface shows it.
namespace suggestion_kind {
inline constexpr std::string_view name = "название";  // a quoted name
inline constexpr std::string_view inn = "ИНН";
inline constexpr std::string_view contract = "договор";
inline constexpr std::string_view account = "счёт";
inline constexpr std::string_view payee_account = "счёт получателя";
inline constexpr std::string_view number = "номер";
inline constexpr std::string_view title = "текст";  // the operation's title
inline constexpr std::string_view expression = "выражение";  // any of them proposed as an expression
}  // namespace suggestion_kind

struct PatternSuggestion {
    std::string pattern;  // alias syntax, trimmed, at least three characters
    std::string kind;     // one of `suggestion_kind::`

    static constexpr std::string_view record_name = "PatternSuggestion";
    static constexpr auto fields() {
        return std::tuple{field("pattern", &PatternSuggestion::pattern), field("kind", &PatternSuggestion::kind)};
    }
    friend bool operator==(const PatternSuggestion&, const PatternSuggestion&) = default;
};

}  // namespace korvelin::records
