#pragma once
// The large seeded world a benchmark runs on, copied into a folder of its own: the world
// a variable names (a folder made by `make-world large --months N`), else one made here
// with `months` of history. The copy's database is the user's to write, as a data
// folder's is.
#include <cstdlib>
#include <filesystem>

#include "support/seeded_world.hpp"

namespace korvelin::bench {

// Gives the copy's database, `into`/data/korvelin.db.
inline std::filesystem::path copy_world(const char* variable, int months, const std::filesystem::path& into) {
    namespace fs = std::filesystem;
    const char* named = std::getenv(variable);
    const fs::path source =
        named && *named ? fs::path(named) / "data" / "korvelin.db" : testing::large_world_db(months);
    fs::create_directories(into / "data");
    const fs::path db_path = into / "data" / "korvelin.db";
    fs::copy_file(source, db_path);
    fs::permissions(db_path, fs::perms::owner_read | fs::perms::owner_write);
    return db_path;
}

}  // namespace korvelin::bench
