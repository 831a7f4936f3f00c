#pragma once
// Where an imported statement's original is kept: statement/<account folder>/ under
// a name made of its period, and the names tried when another file holds that one.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::import {

// The extension an original is filed under: its own, in lowercase (the inbox gives a
// file without one its kind's), else ".pdf".
std::string filed_extension(const std::filesystem::path& original);

// "{period_from}_{covered_to}{extension}", with "_" and the contract's last four
// characters before the extension when the account holds more than one contract.
std::string filing_name(const statement::Statement& statement, bool several_contracts, std::string_view extension);

// `statements` (the statements folder) / account folder / filing name; none when no
// contract of the registry equals the statement's.
std::optional<std::filesystem::path> statement_target_path(const statement::Statement& statement,
                                                           const registry::Registry& registry,
                                                           const std::filesystem::path& statements,
                                                           std::string_view extension);

// An account folder stays inside the statements folder: relative, no empty, "." or
// ".." part.
bool plain_account_folder(const std::string& folder);

// The names tried in turn for one statement file: 0 the filing path itself, 1
// "{stem}_{8 hex}{ext}" with the first eight digits of the file's digest, then
// "{stem}_{8 hex}_{n}{ext}" for n = 2, 3 …, {ext} the filing path's own extension.
std::filesystem::path candidate_path(const std::filesystem::path& filing, const std::string& sha256, std::size_t n);

// 64 lowercase hex digits of the whole file; "{path}: {reason}" when it cannot be read.
Result<std::string> file_sha256(const std::filesystem::path& path);

// Both paths resolve to one canonical path; false when either cannot be resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The first ten days as "%d.%m.%Y".
std::vector<std::string> format_days(std::span<const Day> days);

// The last four characters of a contract (all of it when shorter).
std::string contract_tail(const std::string& contract);

}  // namespace korvelin::import
