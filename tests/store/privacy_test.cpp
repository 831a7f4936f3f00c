// What the store creates on disk is the user's alone: the data folder 0700, the
// database and its journal 0600, whatever the umask; what exists keeps its mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/version.hpp"
#include "store/backup.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::exec_sql;
using testing::mode_of;

fs::path journal_of(const fs::path& db) { return db.string() + "-journal"; }

// The journal exists while a transaction has changed a page: its mode is seen there.
int journal_mode_during_a_write(const fs::path& db_path) {
    auto db = store::schema::open_rw(db_path, files::real_writer(), testing::write_key());
    if (!db) throw std::runtime_error(db.error());
    exec_sql(*db, "BEGIN IMMEDIATE; CREATE TABLE privacy_probe(x); INSERT INTO privacy_probe VALUES (1);");
    const int mode = mode_of(journal_of(db_path));
    exec_sql(*db, "ROLLBACK;");
    return mode;
}

TEST(Privacy, ANewDataFolderAndDatabaseAreTheUsersAloneUnderAnyUmask) {
    // Start-up writes the version file first, a command may open the database first:
    // either road makes the folders.
    for (const bool version_first : {true, false}) {
        for (const mode_t umask : {mode_t{022}, mode_t{0}}) {
            SCOPED_TRACE(::testing::Message() << "umask " << std::oct << umask << (version_first ? ", version first" : ""));
            testing::TempDir parent;
            const fs::path root = parent / "app.korvelin.desktop";
            const fs::path database = store::data_folder(root).database;
            const testing::ScopedUmask mask(umask);

            if (version_first) {
                ASSERT_TRUE(store::schema::check_app_version(database, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer()));
            }
            ASSERT_TRUE(store::schema::open_rw(database, files::real_writer(), testing::write_key()));

            EXPECT_EQ(mode_of(root), 0700);
            EXPECT_EQ(mode_of(root / "data"), 0700);
            EXPECT_EQ(mode_of(database), 0600);
            EXPECT_EQ(journal_mode_during_a_write(database), 0600);
            EXPECT_FALSE(fs::exists(journal_of(database)));

            auto copy = store::schema::backup(database, "before-test", testing::kImportStamp, store::real_opener(), files::real_writer());
            ASSERT_TRUE(copy) << copy.error();
            ASSERT_TRUE(copy->has_value());
            EXPECT_EQ(mode_of(root / "data" / "backups"), 0700);
            EXPECT_EQ(mode_of(**copy), 0600);
        }
    }
}

TEST(Privacy, ExistingFoldersAndDatabaseKeepTheirModes) {
    testing::TempDir root;
    const fs::path database = store::data_folder(root.path()).database;
    const testing::ScopedUmask mask(022);
    fs::create_directories(root / "data");
    fs::permissions(root.path(), fs::perms(0755));
    fs::permissions(root / "data", fs::perms(0750));
    testing::make_db_at_version(database, 14);
    fs::permissions(database, fs::perms(0644));

    ASSERT_TRUE(store::schema::check_app_version(database, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer()));
    auto db = store::schema::open_rw(database, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db) << db.error();

    EXPECT_EQ(mode_of(root.path()), 0755);
    EXPECT_EQ(mode_of(root / "data"), 0750);
    EXPECT_EQ(mode_of(database), 0644);
    // SQLite gives the journal the database's own mode.
    EXPECT_EQ(journal_mode_during_a_write(database), 0644);
}

}  // namespace
}  // namespace korvelin
