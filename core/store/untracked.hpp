#pragma once
// Untracked accounts: own accounts whose statements are not kept, held as parties with
// the `untracked` flag, an optional bank and aliases that recognise their transfers.
// Both edits run inside the engine's open transaction and give back their inverse.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::untracked {

// The edit `mark_untracked`: the label's party (made when missing) becomes untracked
// with the bank, and gets the pattern as an alias unless it has it. The inverse is
// `delete_party` for a new party, else `set_untracked` back to the old flag and bank,
// dropping the alias added here.
Result<records::Edit> mark_untracked(Connection& db, std::string_view label, std::string_view bank,
                                     std::string_view pattern);

// The edit `set_untracked`: sets the flag and the bank ("" stores none) and deletes
// `drop_alias` when it is an alias of this party. The inverse sets the old flag and
// bank back; a dropped alias is not restored.
Result<records::Edit> set_untracked(Connection& db, std::int64_t party, bool untracked, std::string_view bank,
                                    std::optional<std::int64_t> drop_alias);

}  // namespace korvelin::store::untracked
