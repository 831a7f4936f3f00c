#pragma once
// The worlds of the benchmarks that compare a long history with a shorter one: made by
// `make-world large --months N FOLDER` and named by a variable, or made here.
#include <cstdlib>
#include <filesystem>

#include "support/seeded_world.hpp"

namespace korvelin::bench {

// The database of the world `variable` names, or of the large world with `months` of
// history made here, copied into `folder`'s data folder, writable by its owner only;
// gives the copy's path.
inline std::filesystem::path copy_world_database(const char* variable, int months,
                                                 const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const char* named = std::getenv(variable);
    const fs::path source = named && *named ? fs::path(named) / "data" / "korvelin.db" : testing::large_world_db(months);
    fs::create_directories(folder / "data");
    const fs::path copy = folder / "data" / "korvelin.db";
    fs::copy_file(source, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    return copy;
}

}  // namespace korvelin::bench
