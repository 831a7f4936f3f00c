#pragma once
// Where everything the program keeps lives: one data folder and the paths under it.
// The folder itself is found once, at start, by the program's configuration; nothing
// here reads the environment or creates anything on disk. Whoever writes under the data
// folder makes its missing folders 0700, through the writer it is handed (files::Writer).
#include <filesystem>

namespace korvelin::store {

struct DataFolder {
    std::filesystem::path root;
    std::filesystem::path database;       // data/korvelin.db
    std::filesystem::path statements;     // statement
    std::filesystem::path inbox;          // statement/inbox
    std::filesystem::path registry_json;  // statement/registry.json
    std::filesystem::path backups;        // data/backups
};

// The paths under `root`, which is taken as given.
DataFolder data_folder(const std::filesystem::path& root);

}  // namespace korvelin::store
