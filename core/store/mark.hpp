#pragma once
// Marks: naming a counterparty by one more alias pattern of its party. The label check
// also guards the mark preview and the untracked-account mark, so a label refused here
// is refused there in the same words.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::mark {

// The trimmed label and pattern; the pattern keeps its "re:" or "phone:" prefix.
struct Checked {
    std::string label;
    std::string pattern;
};

// Reads only: the first refusal wins, in the order empty (or invisible) label, angle
// brackets, too long a new label, a pattern too long, not understood («шаблон метки не
// разобран: …») or matching the empty text, too short a pattern, the owner's label, an
// account's name.
Result<Checked> check_label(Connection& db, std::string_view label, std::string_view pattern);

// The edit `mark`, inside the engine's open transaction. The inverse is `delete_party`
// when the party was made here, else `delete_alias` of the new alias.
Result<records::Edit> add_party_alias(Connection& db, std::string_view label, std::string_view pattern);

// Whether the alias row (party, pattern) exists already.
Result<bool> alias_exists(Connection& db, std::int64_t party, std::string_view pattern);

}  // namespace korvelin::store::mark
