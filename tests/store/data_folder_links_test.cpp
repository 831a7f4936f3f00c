// Nothing is written through a link planted below the data folder: the version file, the
// backups folder and the database each refuse one with a sentence naming it, and the
// file or folder the link points at stays as it was. The data folder itself may be a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/version.hpp"
#include "store/backup.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

constexpr std::string_view kLinkWords = "ссылка: по ссылкам в папке данных ничего не записывается";

std::string files_in(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + ";";
    return names;
}

// A data folder's `data` with a database of the current schema, and a folder outside it
// where planted links point.
struct Planted {
    testing::TempDir dir;
    fs::path data = dir / "data";
    fs::path db = data / "korvelin.db";
    fs::path outside = dir / "outside";

    Planted() {
        testing::make_db_at_version(db, store::schema::kSchemaVersion);
        fs::create_directories(outside);
    }
};

void expect_refused_naming(const std::string& message, const fs::path& link) {
    EXPECT_NE(message.find(link.string() + " — " + std::string(kLinkWords)), std::string::npos) << message;
}

TEST(DataFolderLinks, AVersionFileLinkIsRefusedAndItsTargetKept) {
    Planted p;
    testing::write_file(p.outside / "notes.txt", "the user's own notes");
    fs::create_symlink(p.outside / "notes.txt", p.data / "app-version");

    auto checked = store::schema::check_app_version(p.db, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer());
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().starts_with("версия приложения: ")) << checked.error();
    expect_refused_naming(checked.error(), p.data / "app-version");
    EXPECT_EQ(file_bytes(p.outside / "notes.txt"), "the user's own notes");
    EXPECT_TRUE(fs::is_symlink(p.data / "app-version"));
}

TEST(DataFolderLinks, TheVersionFileIsTheUsersAlone) {
    Planted p;
    const testing::ScopedUmask mask(022);
    ASSERT_TRUE(store::schema::check_app_version(p.db, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer()));
    EXPECT_EQ(file_bytes(p.data / "app-version"), kVersion);
    EXPECT_EQ(testing::mode_of(p.data / "app-version"), 0600);
}

TEST(DataFolderLinks, ABackupsFolderLinkIsRefusedAndNothingLandsBehindIt) {
    Planted p;
    fs::create_symlink(p.outside, p.data / "backups");

    auto copied = store::schema::backup(p.db, "before-test", testing::kImportStamp, store::real_opener(), files::real_writer());
    ASSERT_FALSE(copied);
    EXPECT_TRUE(copied.error().starts_with("папка копий: ")) << copied.error();
    expect_refused_naming(copied.error(), p.data / "backups");

    // At start-up: the backup a new version asks for is refused, so the version file
    // is not rewritten either and the next start tries again.
    auto started = store::schema::check_app_version(p.db, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer());
    ASSERT_FALSE(started);
    expect_refused_naming(started.error(), p.data / "backups");
    EXPECT_EQ(files_in(p.outside), "");
    EXPECT_FALSE(fs::exists(p.data / "app-version"));
}

TEST(DataFolderLinks, ADatabaseLinkIsRefusedAndItsTargetKept) {
    Planted p;
    // Another SQLite file the link points at: opening through the link would migrate it.
    const fs::path other = p.outside / "other.db";
    testing::make_db_at_version(other, 3);
    const std::string before = file_bytes(other);
    fs::remove(p.db);
    fs::create_symlink(other, p.db);

    auto opened = store::schema::open_rw(p.db, files::real_writer(), testing::write_key());
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("база: ")) << opened.error();
    expect_refused_naming(opened.error(), p.db);

    auto read = store::schema::open(p.db);
    ASSERT_FALSE(read);
    expect_refused_naming(read.error(), p.db);

    // The version check opens the database first and stops there.
    auto checked = store::schema::check_app_version(p.db, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer());
    ASSERT_FALSE(checked);
    expect_refused_naming(checked.error(), p.db);

    EXPECT_EQ(file_bytes(other), before);
    EXPECT_EQ(files_in(p.outside), "other.db;");
    EXPECT_FALSE(fs::exists(p.data / "backups"));
}

TEST(DataFolderLinks, ALinkedDataFolderItselfIsUsedAsItIs) {
    testing::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_symlink(dir / "real", dir / "linked");
    const fs::path database = store::data_folder(dir / "linked").database;

    ASSERT_TRUE(store::schema::check_app_version(database, kVersion, testing::kImportStamp, store::real_opener(), files::real_writer()));
    auto db = store::schema::open_rw(database, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db) << db.error();
    auto copy = store::schema::backup(database, "test", testing::kImportStamp, store::real_opener(), files::real_writer());
    ASSERT_TRUE(copy) << copy.error();
    ASSERT_TRUE(copy->has_value());

    EXPECT_TRUE(fs::is_regular_file(dir / "real" / "data" / "korvelin.db"));
    EXPECT_EQ(file_bytes(dir / "real" / "data" / "app-version"), kVersion);
    EXPECT_TRUE(fs::is_regular_file(dir / "real" / "data" / "backups" / (*copy)->filename()));
}

}  // namespace
}  // namespace korvelin
