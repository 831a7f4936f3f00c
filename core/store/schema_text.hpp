#pragma once
// The texts that build the database: the base tables, which every writing
// connection runs (all "IF NOT EXISTS"), and the numbered steps 1..kSchemaVersion,
// each run once in a database's life.
#include <cstdint>
#include <string_view>

namespace korvelin::store::schema {

inline constexpr std::uint64_t kSchemaVersion = 17;

std::string_view base_text();
// Step n brings a database from version n - 1 to n; n is 1..kSchemaVersion.
std::string_view step_text(std::uint64_t n);

}  // namespace korvelin::store::schema
