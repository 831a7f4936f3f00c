/*
 * Checks that moving a file never replaces an existing target, both within one file system and
 * across two, where a rename cannot work and the contents must be copied. A taken target is an
 * ordinary result that leaves both files alone, while a missing source is an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/move.hpp"
#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;

// A folder on another file system than the temp folder, when the machine has one.
std::optional<fs::path> other_file_system(const fs::path& here) {
    // The word `struct` is required, because the function of the same name hides the type.
    struct stat a {};
    struct stat b {};
    // Equal device numbers mean one file system, where a plain rename would do and the copying
    // would go untested.
    if (::stat(here.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return std::nullopt;
    if (::access("/dev/shm", W_OK) != 0) return std::nullopt;
    return fs::path("/dev/shm");
}

TEST(ImportPlacing, MovesOnlyWhenNothingIsThere) {
    testing::TempDir dir;
    testing::write_file(dir / "new.pdf", "new");
    testing::write_file(dir / "taken.pdf", "old");

    auto taken = files::move_no_replace(dir / "new.pdf", dir / "taken.pdf");
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(*taken, files::MoveResult::target_exists);
    EXPECT_EQ(testing::file_bytes(dir / "taken.pdf"), "old");
    EXPECT_EQ(testing::file_bytes(dir / "new.pdf"), "new");

    auto moved = files::move_no_replace(dir / "new.pdf", dir / "free.pdf");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, files::MoveResult::moved);
    EXPECT_EQ(testing::file_bytes(dir / "free.pdf"), "new");
    EXPECT_FALSE(fs::exists(dir / "new.pdf"));

    // The source went away with the move just above.
    auto missing = files::move_no_replace(dir / "new.pdf", dir / "again.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "файл не найден");
}

TEST(ImportPlacing, CopiesAcrossFileSystemsIntoAnExclusiveTarget) {
    testing::TempDir dir;
    const auto other = other_file_system(dir.path());
    if (!other) GTEST_SKIP() << "no second file system";
    // The source lies outside `dir`, so it borrows the temp folder's name to keep runs from
    // sharing one file.
    const fs::path source = *other / ("korvelin-place-" + dir.path().filename().string() + ".pdf");
    testing::write_file(source, "statement");
    // Set explicitly, so that a strict umask cannot make the later check for 0600 pass by itself.
    fs::permissions(source, fs::perms(0644));
    testing::write_file(dir / "taken.pdf", "old");

    auto taken = files::move_no_replace(source, dir / "taken.pdf");
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(*taken, files::MoveResult::target_exists);
    EXPECT_EQ(testing::file_bytes(dir / "taken.pdf"), "old");
    EXPECT_TRUE(fs::exists(source));

    auto moved = files::move_no_replace(source, dir / "filed.pdf");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, files::MoveResult::moved);
    EXPECT_EQ(testing::file_bytes(dir / "filed.pdf"), "statement");
    EXPECT_EQ(testing::mode_of(dir / "filed.pdf"), 0600) << "the copy is the user's alone, whatever the source's mode";
    EXPECT_FALSE(fs::exists(source));
    // Does nothing after a successful move, since removing a missing file is no error.
    fs::remove(source);
}

}  // namespace
}  // namespace korvelin::import
