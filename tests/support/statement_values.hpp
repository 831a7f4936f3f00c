#pragma once
// Parsed statements written by hand, for tests of the statement writer and the import
// pipeline that need no PDF: one account, amounts in kopecks, days of March 2024.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry.hpp"
#include "statement/statement.hpp"
#include "store/sqlite.hpp"
#include "support/days.hpp"

namespace korvelin::testing {

inline constexpr const char* kCardContract = "40817810000000012345";
inline constexpr const char* kCardFolder = "t-bank/karta";
inline constexpr const char* kCardName = "Карта";

// An operation of `day` (its date; no book date) for `kopecks`.
statement::ParsedOperation operation(unsigned day, std::int64_t kopecks, std::string description);
// An operation made on `made` and booked on `booked` (none: no book date printed).
statement::ParsedOperation operation(Day made, std::optional<Day> booked, std::int64_t kopecks,
                                         std::string description);

// A statement of kCardContract in RUB whose footer totals agree with its operations.
statement::Statement statement(unsigned from, unsigned to, std::optional<unsigned> created,
                                   std::vector<statement::ParsedOperation> operations);
statement::Statement statement(Day from, Day to, std::optional<Day> created,
                                   std::vector<statement::ParsedOperation> operations);

// The registry with kCardContract under kCardFolder; more contracts of that account
// with `extra_contracts`.
registry::Registry card_registry(const std::vector<std::string>& extra_contracts = {});

// The operations stored for kCardContract as "YYYY-MM-DD description", sorted.
std::vector<std::string> stored_operations(store::Connection& db);

// Bytes standing in for a statement file: distinct texts give distinct digests.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace korvelin::testing
