#pragma once
// The registry in the database: reading the five tables into one registry tree (the
// shape of the legacy registry.json), and moving a legacy file into the tables once.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "registry/registry.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::registry {

// The column of `alias` that ties a pattern to its owner, and the owner's key there:
// a party's id or a contract's number.
enum class AliasOwner { party, contract };
using AliasKey = std::variant<std::int64_t, std::string_view>;

// The registry tree: {"owner", "accounts", "parties", "cards"}. Works on any schema
// that has the registry tables, also read-only before migration: party columns that
// a later step added are used only when present.
Result<nlohmann::json> list(Connection& db);
// list, then Registry::from_value.
Result<korvelin::registry::Registry> load(Connection& db);
Result<bool> party_has_column(Connection& db, std::string_view column);
// The patterns of one party or contract as a JSON array of texts, in id order.
Result<nlohmann::json> alias_patterns(Connection& db, AliasOwner owner, const AliasKey& key);

// Once per start: an empty registry takes the legacy file's content, and the file is
// renamed to registry.json.migrated through `writer`. Always ends by loading the stored
// registry. Only a regular file of the user's is read (files::read_regular_file).
Result<korvelin::registry::Registry> migrate_json(Connection& db, const std::filesystem::path& path,
                                                  const files::Writer& writer);
// Nothing of the user's: no contract, no party but the owner, no alias.
Result<bool> is_empty(Connection& db);
// Replaces parties, aliases, contracts and cards by the tree's, all or nothing.
// Refused before any change when the tree does not build a registry.
Status import_json(Connection& db, const nlohmann::json& tree);
// Inserts or updates one account row; an existing row keeps its kind and position.
Status upsert_account(Connection& db, std::string_view folder, std::string_view bank, std::string_view name,
                      std::string_view contract_number, bool archived);
// Inserts a party object of the tree with its aliases.
Status insert_party(Connection& db, const nlohmann::json& party, bool owner);

}  // namespace korvelin::store::registry
