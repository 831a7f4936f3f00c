#pragma once
// Where everything the program keeps lives: one data folder and the paths under it.
// Paths are computed afresh on every call, so a changed environment counts at once;
// nothing here creates anything on disk. Whoever writes under the data folder makes
// its missing folders 0700 (files::create_private_folders).
#include <filesystem>

namespace korvelin::store {

// KORVELIN_DATA when set and not empty (used as given, made absolute); otherwise
// "app.korvelin.desktop" under the first of: APPDATA (when absolute), XDG_DATA_HOME
// (when absolute), the home folder's ".local/share".
std::filesystem::path data_dir();
// data/korvelin.db
std::filesystem::path db_path();
// statement
std::filesystem::path statement_dir();
// statement/inbox
std::filesystem::path inbox_dir();
// statement/registry.json
std::filesystem::path registry_json_path();

}  // namespace korvelin::store
