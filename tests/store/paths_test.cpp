/*
 * Checks that data_folder only works out paths: everything is derived from the one root passed in,
 * and the disk is left alone.
 */
#include "store/paths.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, PathsUnderTheFolder) {
    const store::DataFolder folder = store::data_folder("/books");
    EXPECT_EQ(folder.root, fs::path("/books"));
    EXPECT_EQ(folder.database, fs::path("/books/data/korvelin.db"));
    EXPECT_EQ(folder.statements, fs::path("/books/statement"));
    EXPECT_EQ(folder.inbox, fs::path("/books/statement/inbox"));
    EXPECT_EQ(folder.registry_json, fs::path("/books/statement/registry.json"));
    EXPECT_EQ(folder.backups, fs::path("/books/data/backups"));
}

// The name lies inside a fresh temporary directory, so nothing else could have made it. Code that
// needs the folder must create it itself.
TEST(DataFolder, NamingTheFolderCreatesNothing) {
    testing::TempDir dir;
    (void)store::data_folder(dir / "new");
    EXPECT_FALSE(fs::exists(dir / "new"));
}

}  // namespace
}  // namespace korvelin
