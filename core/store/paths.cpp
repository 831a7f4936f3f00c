/*
 * Builds the folder layout by joining fixed names onto `root`; a relative `root` gives relative
 * paths, as nothing here makes it absolute.
 */
#include "store/paths.hpp"

namespace korvelin::store {

DataFolder data_folder(const std::filesystem::path& root) {
    return DataFolder{.root = root,
                      .database = root / "data" / "korvelin.db",
                      .statements = root / "statement",
                      .inbox = root / "statement" / "inbox",
                      .registry_json = root / "statement" / "registry.json",
                      .backups = root / "data" / "backups"};
}

}  // namespace korvelin::store
