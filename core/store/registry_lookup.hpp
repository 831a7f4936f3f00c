#pragma once
// Small reads of the registry tables that registry edits decide by, and the folder a
// new account gets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::registry {

// An account and a party may not share a name: refuses `text` when it is already the
// other kind's name. `as_account_name` tells which kind `text` is to become.
Status name_taken(Connection& db, std::string_view text, bool as_account_name);

// A label's cost grows with its length wherever operations are matched against it: one
// of more than 200 characters names no new party and renames none to it; a label a party
// already holds is kept, so that party can still be chosen by it. A control character
// other than a blank (a tab, a line break) or an invisible format character is refused
// as name_fits refuses it.
Status label_fits(Connection& db, std::string_view label);

// A name a user gives now (of an account or a category) holds at most 200 characters:
// "название длиннее 200 знаков" past it; and no control character but the blanks (tab,
// line breaks, which the journal writes as spaces) and no invisible format character
// (unicode::is_invisible_format: joiners, marks, overrides, variation selectors, tags):
// "в названии недопустимый символ". `stored`, the name the row already bears,
// is kept whatever it holds.
Status name_fits(std::string_view name, std::optional<std::string_view> stored = std::nullopt);

// "{bank}/{slug}" of the name (lower case, Russian letters transliterated, everything
// else a hyphen, "account" when nothing is left), with "-2", "-3" … when taken.
Result<std::string> new_account_folder(Connection& db, std::string_view bank, std::string_view name);
// The slug alone.
std::string folder_slug(std::string_view name);

// "нет такого счёта: {folder}" when no account has the folder: a write that names an
// account asks first, so the refusal is said before the database sees it. A long folder
// is cut to its first 60 characters and "…".
Status account_known(Connection& db, std::string_view folder);

// The account folder a contract is filed under; none when it is not in the registry.
Result<std::optional<std::string>> contract_account(Connection& db, std::string_view number);
Result<std::optional<std::string>> party_label(Connection& db, std::int64_t id);
Result<std::optional<bool>> party_owner(Connection& db, std::int64_t id);

}  // namespace korvelin::store::registry
