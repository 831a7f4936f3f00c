#pragma once
// The writing side of the category directory. Every write runs inside the caller's
// transaction (an edit, a schema step) and neither begins nor commits; a failure
// leaves the rollback to the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "category/category.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::category {

// The directory of the database; the built-in set when it has no category table yet.
// Rules and manual choices of a category that is not in the table are skipped.
Result<korvelin::category::Categories> load(Connection& db);

// The 30 initial categories at positions 0..29 with their rules; parties that
// carried the old incoming kind "salary" move to the salary category.
Status seed(Connection& db);
// The 16 supplementary entries: a rule for a category of that name, the category
// created first where the entry says so, the entry skipped otherwise.
Status seed_supplement(Connection& db);

// A user category at the end of the list; its id is the connection's last insert.
// Names are stored as given (the edit engine trims them) and compare exactly.
Status add(Connection& db, std::string_view name, std::string_view kind);
// Renames and re-kinds a category; a system category keeps its kind.
Status update(Connection& db, std::int64_t id, std::string_view name, std::string_view kind);
// Deletes a user category; its rules, manual choices and proposals go with it and
// its parties lose it.
Status remove(Connection& db, std::int64_t id);
// A rule, tried before every older one; gives its id. The same rule of the category saved
// already is answered with the id it has, and nothing is written: a re-sent edit saves
// nothing twice. A new pattern that can match the empty text is refused
// (category::refuse_empty_rule).
Result<std::int64_t> add_rule(Connection& db, std::int64_t category, std::string_view pattern);
Status delete_rule(Connection& db, std::int64_t rule);
// None clears it. The owner's party never takes a category.
Status set_party_category(Connection& db, std::int64_t party, std::optional<std::int64_t> category);
// The choice is kept for the operation's (account, fp): every row with that
// fingerprint in the account takes it. None clears it.
Status set_op_category(Connection& db, std::int64_t operation, std::optional<std::int64_t> category);

// The manual choice of (account, fp) set to `category`, replacing one that was there.
Status upsert_manual(Connection& db, std::string_view account, std::string_view fp, std::int64_t category);

// "категории нет в справочнике" unless a category has that id.
Status check_write(Connection& db, std::int64_t category);
// A failed write of `category`: a unique name taken, or the error as it is.
Error map_unique(Error error);

}  // namespace korvelin::store::category
