#pragma once
// A data folder with an open database and the card account's registry, for running
// the import pipeline over hand-written statements.
#include <filesystem>
#include <string>

#include "registry/registry.hpp"
#include "store/sqlite.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {

struct PipelineFixture {
    PipelineFixture();

    TempDir dir;
    ScopedEnv data;
    store::Connection db;
    registry::Registry registry;

    // Writes `bytes` to statement/inbox/`name`.
    std::filesystem::path inbox_file(const std::string& name, const std::string& bytes) const;
    // statement/t-bank/karta/`name`.
    std::filesystem::path filed(const std::string& name) const;
};

}  // namespace korvelin::testing
