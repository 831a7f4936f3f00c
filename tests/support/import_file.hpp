#pragma once
// One statement file through the import pipeline as the inbox hands it on: parsed, then
// stored and filed.
#include <filesystem>

#include "base/result.hpp"
#include "import/pipeline.hpp"

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::testing {

Result<import::ImportOutcome> import_statement_file(const std::filesystem::path& file,
                                                    const registry::Registry& registry, store::Connection& db,
                                                    const import::Effects& effects);

}  // namespace korvelin::testing
