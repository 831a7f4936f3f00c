#pragma once
// The user's reference book: own accounts with their contracts, the owner, the
// counterparties with their alias patterns, and card holders. Built anew from one
// registry tree (the database's, or a legacy file's) whenever it is needed.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/regex.hpp"
#include "base/result.hpp"
#include "registry/alias_needle.hpp"

namespace korvelin::registry {

struct RegistryContract {
    std::string bank;
    std::string number;
    std::string folder;  // "<банк>/<счёт>", the account's key
    std::string name;
    bool archived = false;
};

struct RegistryAlias {
    RegexPtr pattern;
    std::string label;
    Needle needle;  // held by every text the pattern matches
};

struct Registry {
    std::string owner;                                           // empty when none
    std::map<std::string, RegistryContract, std::less<>> contracts;  // by number as stored
    std::vector<RegistryAlias> aliases;                          // matching order: longest text first
    std::vector<std::string> refund_labels;                      // byte order
    std::vector<std::pair<std::string, std::string>> party_categories;  // (label, category name)
    std::vector<std::pair<std::string, std::string>> untracked;  // (label, bank), byte order
    std::map<std::string, std::string, std::less<>> cards;       // tail -> holder label

    // Reads the tree leniently (a missing key or another JSON type is the default);
    // fails only when an alias does not compile, with that alias's message.
    static Result<Registry> from_value(const nlohmann::json& tree);
};

// Every non-overlapping match of at least one character replaced by `replacement`
// exactly as written: a pattern that matches the empty text (a look-ahead, "\b") replaces
// only where it takes some, never inserts its replacement between two characters.
std::string replace_all(const Regex& pattern, std::string_view text, std::string_view replacement);
// The same, none when the replaced text would be longer than `max_bytes`.
std::optional<std::string> replace_within(const Regex& pattern, std::string_view text, std::string_view replacement,
                                          std::size_t max_bytes);
// Runs of Unicode white space become one space; the ends are trimmed.
std::string squeeze_spaces(std::string_view text);

}  // namespace korvelin::registry
