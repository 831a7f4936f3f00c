// The data tree as the export knows it: its own folders and files walked, a link in it
// taken for what it leads to and never walked through, so that a link to "/" costs one
// look and leaves every folder outside the tree as it is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/file_descriptor.hpp"
#include "base/file_tree.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

files::Identity identity_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return files::Identity{status.st_dev, status.st_ino};
}

bool in_tree(const fs::path& folder, const files::TreeIdentities& tree) {
    const files::Descriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(held.valid()) << folder;
    Result<bool> inside = files::folder_in_tree(held.get(), tree);
    EXPECT_TRUE(inside) << inside.error();
    return inside && *inside;
}

TEST(FileTree, ALinkToTheWholeDiskIsLookedAtNotWalked) {
    testing::TempDir dir;
    const fs::path root = dir / "data";
    fs::create_directories(root / "data");
    fs::create_directories(root / "statement" / "t-bank" / "main");
    testing::write_file(root / "data" / "korvelin.db", "db");
    testing::write_file(root / "statement" / "t-bank" / "main" / "2024-05.pdf", "%PDF");
    fs::create_directory_symlink("/", root / "statement" / "root");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere / "below");
    testing::write_file(elsewhere / "kept.pdf", "%PDF");
    fs::create_directory_symlink(elsewhere, root / "moved");
    fs::create_symlink(elsewhere / "kept.pdf", root / "linked.pdf");
    fs::create_symlink(dir / "nowhere", root / "dangling");

    Result<files::TreeIdentities> tree = files::read_tree(root);
    ASSERT_TRUE(tree) << tree.error();
    // data, korvelin.db, statement, t-bank, main, 2024-05.pdf, root, moved, linked.pdf,
    // dangling: the names below the root, and none beyond.
    EXPECT_EQ(tree->visited, 10u);
    EXPECT_TRUE(tree->whole);
    EXPECT_TRUE(tree->files.contains(identity_of(root / "data" / "korvelin.db")));
    EXPECT_TRUE(tree->files.contains(identity_of(elsewhere / "kept.pdf"))) << "a file a link leads to";
    EXPECT_FALSE(tree->folders.contains(identity_of("/")));

    // The tree's own folders at any depth, and the folders its links lead to, are the
    // tree's; what lies below or above those is not.
    EXPECT_TRUE(in_tree(root, *tree));
    EXPECT_TRUE(in_tree(root / "statement" / "t-bank" / "main", *tree));
    EXPECT_TRUE(in_tree(elsewhere, *tree));
    EXPECT_FALSE(in_tree(elsewhere / "below", *tree));
    EXPECT_FALSE(in_tree(dir.path(), *tree));
    EXPECT_FALSE(in_tree(fs::temp_directory_path(), *tree));
}

TEST(FileTree, AMissingRootIsAnEmptyTree) {
    testing::TempDir dir;
    Result<files::TreeIdentities> tree = files::read_tree(dir / "none");
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_TRUE(tree->folders.empty());
    EXPECT_EQ(tree->visited, 0u);
}

}  // namespace
}  // namespace korvelin
