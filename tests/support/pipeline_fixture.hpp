#pragma once
// A data folder with an open database and the card account's registry, for running
// the import pipeline over hand-written statements.
#include <filesystem>
#include <string>

#include "import/pipeline.hpp"
#include "registry/registry.hpp"
#include "store/paths.hpp"
#include "store/sqlite.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {

// The local time tests stamp on imported rows.
inline constexpr std::chrono::local_seconds kImportStamp{std::chrono::local_days{std::chrono::year{2025} / 1 / 15}};

// What an import under the data folder `root` works with: the real writer, kImportStamp.
import::Effects import_effects(const std::filesystem::path& root);

struct PipelineFixture {
    PipelineFixture();

    TempDir dir;
    store::DataFolder folder;
    import::Effects effects;
    store::Connection db;
    registry::Registry registry;

    // Writes `bytes` to statement/inbox/`name`.
    std::filesystem::path inbox_file(const std::string& name, const std::string& bytes) const;
    // statement/t-bank/karta/`name`.
    std::filesystem::path filed(const std::string& name) const;
};

}  // namespace korvelin::testing
