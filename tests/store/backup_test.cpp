/*
 * Exercises database copies on real files in temporary folders: how they are named, when old ones
 * are removed, what failures leave behind, and whether a copy taken during writes is whole. The
 * version tests then cover the start-up check, which compares the recorded version and the schema
 * with the running ones, makes a copy when needed and records the version afterwards. A fixed
 * clock makes file names predictable and forces the name clashes some tests rely on. Results are
 * judged by folder listings, file bytes and queries on the copies.
 */
#include "store/backup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "base/version.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using store::schema::backup;
using store::schema::backup_tag;
using store::schema::check_app_version;
using store::schema::is_backup_name;
using store::schema::previous_app_version;
using store::schema::vacuum_into;
using testing::exec_sql;
using testing::file_bytes;
using testing::query_int;
using testing::query_text;

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once.
void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing folder gives an empty set, the same as an empty folder; tests that must tell the two
// apart call `fs::exists` themselves.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The local time every backup here is stamped with: names carry midnight of that day.
constexpr std::chrono::local_seconds kNow{std::chrono::local_days{std::chrono::year{2024} / 6 / 5}};

// A data folder's `data` with a current database in it.
struct DataFolder {
    // Declared first because the paths below are built from it; members are initialised in
    // declaration order.
    testing::TempDir dir;
    fs::path data = dir / "data";
    fs::path db = data / "korvelin.db";
    fs::path backups = data / "backups";
    fs::path version_file = data / "app-version";

    // Passing an older schema number plants a database that still needs an upgrade.
    explicit DataFolder(std::int64_t schema = store::schema::kSchemaVersion) { testing::make_db_at_version(db, schema); }
};

std::string running() { return kVersion; }

TEST(Backups, TagKeepsAsciiLettersDigitsHyphenAndPoint) {
    // Each refused character becomes one hyphen, not each byte: the space, slash, underscore and
    // two-byte é give v, -, 2, -, 3, -, -.
    EXPECT_EQ(backup_tag("v 2/3_é"), "v-2-3--");
    EXPECT_EQ(backup_tag("before-" + running()), "before-" + running());
    EXPECT_EQ(backup_tag("Ё\xff.x"), "--.x");  // a stray byte counts as one character
    EXPECT_EQ(backup_tag(""), "");
}

TEST(Backups, BackupNameIsTheCaseSensitivePrefixAndExtension) {
    // A leading folder does not matter, and the part between prefix and extension may be empty.
    const std::pair<const char*, bool> cases[] = {
        {"korvelin-before-1.0-20240605-000000.db", true},
        {"/some/folder/korvelin-x.db", true},
        {"korvelin-.db", true},
        {"korvelin-old.DB", false},
        {"Korvelin-x.db", false},
        {"korvelin-x.db.tmp", false},
        {"korvelin-db", false},
        {"notes.txt", false},
        {".korvelin-copy-Ab12Cd", false},
        {"korvelinx.db", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(is_backup_name(name), expected) << name;
}

TEST(Backups, OneMoreThanTwelveKeepsTheTenNewestAndLeavesOtherFilesAlone) {
    DataFolder t;
    const auto now = fs::file_time_type::clock::now();
    // Twelve backups a day apart, listed in no particular order of age; old foreign files.
    for (int i = 0; i < 12; ++i) {
        const fs::path file = t.backups / ("korvelin-old" + std::to_string(i) + "-20240101-000000.db");
        write_file(file, "copy");
        // Since 5 and 12 share no factor, (i * 5) % 12 takes each value from 0 to 11 once, so the
        // ages run from 12 days down to 1. For i = 1 the remainder is 5 and the file is 7 days
        // old; for i = 5 it is 1 and the file is 11 days old. Name order therefore says nothing
        // about age.
        fs::last_write_time(file, now - std::chrono::hours(24 * (12 - ((i * 5) % 12))));
    }
    write_file(t.backups / "notes.txt", "мои заметки");
    write_file(t.backups / "korvelin-old.DB", "keep");
    // At 400 days these are older than every backup, so they would be the first to go if the
    // cleanup counted them.
    fs::last_write_time(t.backups / "notes.txt", now - std::chrono::hours(24 * 400));
    fs::last_write_time(t.backups / "korvelin-old.DB", now - std::chrono::hours(24 * 400));
    // A folder whose name fits the backup pattern must be neither removed nor counted among the
    // ten.
    fs::create_directory(t.backups / "korvelin-folder.db");

    // The new copy is the thirteenth, which sets off the cleanup: it stays along with the nine
    // newest old ones.
    auto made = backup(t.db, "manual", kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    // The result has two layers: an error or success, and within success a path that is absent
    // when no copy was needed.
    ASSERT_TRUE(made->has_value());

    std::set<std::string> expected{"notes.txt", "korvelin-old.DB", "korvelin-folder.db",
                                   made->value().filename().string()};
    // The three oldest were ages 12, 11 and 10 days: i with (i * 5) % 12 of 0, 1, 2.
    for (int i = 0; i < 12; ++i)
        if (const int age = (i * 5) % 12; age > 2)
            expected.insert("korvelin-old" + std::to_string(i) + "-20240101-000000.db");
    EXPECT_EQ(names_in(t.backups), expected);
    EXPECT_EQ(file_bytes(t.backups / "notes.txt"), "мои заметки");
    EXPECT_EQ(file_bytes(t.backups / "korvelin-old.DB"), "keep");
}

TEST(Backups, CopyIsACompleteDatabaseNamedByTagAndLocalTime) {
    DataFolder t;
    auto made = backup(t.db, "v 2/3_é", kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    // Three hyphens in a row are right: two end the tag v-2-3-- and the third separates it from
    // the date.
    EXPECT_EQ(made->value(), t.backups / "korvelin-v-2-3---20240605-000000.db");
    auto copy = testing::open_plain(made->value());
    EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_int(copy, "PRAGMA user_version"), static_cast<std::int64_t>(store::schema::kSchemaVersion));
    // Counting rows shows that the contents came along, not just the tables.
    EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM category"), 35);
}

TEST(Backups, NoDatabaseFileMeansNoCopyAndNoFolder) {
    testing::TempDir dir;
    auto made = backup(dir / "data" / "korvelin.db", "x", kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_FALSE(made->has_value());
    // The check for a source file has to come before any folder is made, or an empty `data` would
    // be left behind.
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(Backups, ExistingTargetIsNeverOverwritten) {
    DataFolder t;
    ASSERT_TRUE(backup(t.db, "same", kNow, store::real_opener(), files::real_writer()).ok());
    const fs::path first = t.backups / "korvelin-same-20240605-000000.db";
    // Kept to prove later that the second backup did not touch the first file.
    const std::string bytes = file_bytes(first);
    {
        // The inner scope closes this connection before the next backup. The new row tells the
        // second copy from the first.
        auto db = testing::open_plain(t.db);
        exec_sql(db, "INSERT INTO party(label) VALUES ('Новая')");
    }

    // Two copies within one second with one tag: the second takes a name of its own.
    auto again = backup(t.db, "same", kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(again) << again.error();
    // The clock is fixed and the tag repeats, so the plain name is taken and -2 is added before
    // the extension.
    const fs::path second = t.backups / "korvelin-same-20240605-000000-2.db";
    EXPECT_EQ(again->value(), second);
    EXPECT_EQ(file_bytes(first), bytes);
    auto copy = testing::open_plain(second);
    EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM party WHERE label = 'Новая'"), 1);
    EXPECT_EQ(names_in(t.backups), (std::set<std::string>{first.filename().string(), second.filename().string()}));

    const fs::path other = t.dir / "elsewhere.bin";
    write_file(other, "чужой файл");
    // Here the caller names the exact target, so a clash is an error; only `backup` looks for
    // another free name.
    EXPECT_EQ(vacuum_into(t.db, other, store::real_opener(), files::real_writer()).error(), other.string() + " уже есть — не перезаписываю");
    EXPECT_EQ(file_bytes(other), "чужой файл");
}

TEST(Backups, FailedCopyLeavesNothingBehind) {
    testing::TempDir dir;
    const fs::path not_a_db = dir / "data" / "korvelin.db";
    // A file of plain letters has no SQLite header, so the copy fails once SQLite reads it, not
    // because the file is absent.
    write_file(not_a_db, std::string(4096, 'x'));
    const fs::path target = dir / "out" / "korvelin-x.db";
    auto copied = vacuum_into(not_a_db, target, store::real_opener(), files::real_writer());
    ASSERT_FALSE(copied.ok());
    EXPECT_TRUE(copied.error().starts_with("копия базы: ")) << copied.error();
    EXPECT_TRUE(names_in(dir / "out").empty()) << "no copy and no temporary file";
}

TEST(Backups, FolderThatCannotBeMadeIsReported) {
    DataFolder t;
    // A plain file occupies the folder's path, so creating the folder must fail.
    write_file(t.backups, "a file where the folder should be");
    auto made = backup(t.db, "x", kNow, store::real_opener(), files::real_writer());
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().starts_with("папка копий: ")) << made.error();

    write_file(t.dir / "blocked", "file");
    // The same obstacle one level higher, met by `vacuum_into` while making the target's parents.
    // Its message says копии where `backup` says копий, which shows the failing step.
    auto copied = vacuum_into(t.db, t.dir / "blocked" / "sub" / "copy.db", store::real_opener(), files::real_writer());
    ASSERT_FALSE(copied.ok());
    EXPECT_TRUE(copied.error().starts_with("папка копии: ")) << copied.error();
}

TEST(Backups, CopyOfADatabaseBeingWrittenIsConsistent) {
    DataFolder t;
    {
        auto db = testing::open_plain(t.db);
        exec_sql(db, "CREATE TABLE pairs(batch INTEGER NOT NULL, side INTEGER NOT NULL, pad TEXT)");
    }
    // Every transaction writes two rows: a copy that caught half of one is not consistent.
    std::atomic<bool> stop{false};
    // Raised only after a COMMIT succeeds, so the main thread can wait for data that is really in
    // the database.
    std::atomic<int> batches{0};
    // A plain string shared between threads: the main thread may read it only after `join`.
    std::string writer_error;
    std::thread writer([&] {
        auto db = testing::open_plain(t.db);
        (void)db.set_busy_timeout(std::chrono::seconds(15));
        exec_sql(db, "PRAGMA synchronous = OFF");  // test data: quick commits, short lock holds
        for (int batch = 0; !stop.load(); ++batch) {
            // IMMEDIATE takes the write lock at the start, so waiting for another writer happens
            // here and not between the two inserts.
            auto status = db.exec("BEGIN IMMEDIATE");
            // Both rows carry the same batch number and 2000 bytes each, so the transactions soon
            // fill many pages.
            if (status) status = db.execute("INSERT INTO pairs VALUES (?, 0, zeroblob(2000)), (?, 1, zeroblob(2000))",
                                            batch, batch);
            if (status) status = db.exec("COMMIT");
            if (!status) {
                writer_error = status.error();
                return;
            }
            batches.fetch_add(1);
            // A busy user, not a flood: a writer that never pauses starves every reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // A failed ASSERT returns from the test early, and destroying a thread that is still joinable
    // ends the whole process. Declared after the thread, this guard is destroyed first, so it
    // stops and joins the writer in time.
    struct StopWriter {
        std::atomic<bool>& stop;
        std::thread& writer;
        ~StopWriter() {
            stop = true;
            if (writer.joinable()) writer.join();
        }
    } stop_writer{stop, writer};
    while (batches.load() < 20) std::this_thread::yield();

    std::vector<fs::path> copies;
    for (int i = 0; i < 4; ++i) {
        // A tag of its own for each round keeps the four names apart under the fixed clock.
        auto made = backup(t.db, "busy" + std::to_string(i), kNow, store::real_opener(), files::real_writer());
        ASSERT_TRUE(made.ok()) << made.error();
        copies.push_back(made->value());
    }
    // Stop and join before reading the error; the guard then finds nothing left to join.
    stop = true;
    writer.join();
    EXPECT_EQ(writer_error, "");

    for (const fs::path& copy_path : copies) {
        SCOPED_TRACE(copy_path.filename().string());
        auto copy = testing::open_plain(copy_path);
        EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
        const auto rows = query_int(copy, "SELECT COUNT(*) FROM pairs");
        // At least twenty batches were committed before the first copy, so an empty table would
        // mean lost data.
        EXPECT_GT(rows, 0);
        EXPECT_EQ(rows % 2, 0);
        // An even total could still hide two halves from different batches, so each batch is also
        // required to have exactly two rows.
        EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM (SELECT batch FROM pairs GROUP BY batch HAVING COUNT(*) <> 2)"),
                  0);
    }
}

TEST(Backups, UncommittedWritesOfAnotherConnectionStayOutOfTheCopy) {
    DataFolder t;
    auto writer = testing::open_plain(t.db);
    // The transaction stays open while the copy is made: the backup has to get past the held write
    // lock without seeing the new row.
    exec_sql(writer, "BEGIN IMMEDIATE; INSERT INTO party(label) VALUES ('Незавершённая');");
    auto made = backup(t.db, "open-write", kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    // Committing after the copy exists cannot change it, so the count below still shows the
    // earlier state.
    exec_sql(writer, "COMMIT");
    auto copy = testing::open_plain(made->value());
    EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
    // The unfinished row would make this 2.
    EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM party"), 1);
}

TEST(AppVersion, ChangedVersionMakesOneBackupAndRecordsTheRunningOne) {
    DataFolder t;
    // Space around the stored version is trimmed on reading.
    write_file(t.version_file, " 1.21.0\n");
    EXPECT_EQ(previous_app_version(t.db), "1.21.0");

    auto made = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    // The tag carries the version about to run, not the older one found in the file.
    const std::string name = "korvelin-before-" + running() + "-20240605-000000.db";
    EXPECT_EQ(made->value(), t.backups / name);
    EXPECT_EQ(names_in(t.backups), std::set<std::string>{name});
    // The version is written bare, without a line end.
    EXPECT_EQ(file_bytes(t.version_file), running());
    EXPECT_EQ(previous_app_version(t.db), running());

    // The next start with the same version copies nothing and writes nothing.
    auto again = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_FALSE(again->has_value());
    EXPECT_EQ(names_in(t.backups).size(), 1u);
}

// A start killed after its copy, before it recorded its version, and started again within
// the same second (or on a clock held on one day): the new start opens, with a copy of its
// own, and the one after copies nothing.
TEST(AppVersion, AStartKilledAfterItsCopyIsFollowedByOneThatOpensWithinTheSameSecond) {
    DataFolder t;
    write_file(t.version_file, "1.21.0");
    const std::string tag = "before-" + running();
    // Stands in for the killed start: the copy is made under the tag the check itself uses, and
    // the version file is left alone.
    ASSERT_TRUE(backup(t.db, tag, kNow, store::real_opener(), files::real_writer()));
    ASSERT_EQ(file_bytes(t.version_file), "1.21.0");

    auto restarted = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(restarted) << restarted.error();
    const std::string stem = "korvelin-before-" + running() + "-20240605-000000";
    // The leftover copy holds the plain name, so the restart must take the next one instead of
    // failing.
    EXPECT_EQ(restarted->value(), t.backups / (stem + "-2.db"));
    EXPECT_EQ(names_in(t.backups), (std::set<std::string>{stem + ".db", stem + "-2.db"}));
    EXPECT_EQ(file_bytes(t.version_file), running());

    auto next = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(next) << next.error();
    EXPECT_FALSE(next->has_value());
}

TEST(AppVersion, SameVersionWithALineEndChangesNothing) {
    DataFolder t;
    // The comparison uses the trimmed text, and an equal version leaves the file's bytes as they
    // were, spaces and line end included.
    const std::string recorded = "  " + running() + "\r\n";
    write_file(t.version_file, recorded);
    auto made = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_FALSE(made->has_value());
    EXPECT_FALSE(fs::exists(t.backups));
    EXPECT_EQ(file_bytes(t.version_file), recorded);
}

TEST(AppVersion, OlderSchemaIsCopiedEvenWhenTheVersionIsTheSame) {
    // Version and schema are separate reasons to copy: an equal version does not excuse an older
    // schema.
    DataFolder t(13);
    write_file(t.version_file, running());
    auto made = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    ASSERT_TRUE(made->has_value());
    // The copy keeps schema 13, so it still holds the database as it was before any upgrade.
    EXPECT_EQ(testing::user_version(made->value()), 13);
    EXPECT_EQ(file_bytes(t.version_file), running());
}

TEST(AppVersion, FirstStartWritesTheVersionWithoutACopy) {
    testing::TempDir dir;
    const fs::path db = dir / "data" / "korvelin.db";
    auto made = check_app_version(db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_FALSE(made->has_value());
    // The check makes the missing `data` folder for the version file, yet creates neither a
    // database nor a backup folder.
    EXPECT_EQ(file_bytes(dir / "data" / "app-version"), running());
    EXPECT_FALSE(fs::exists(db));
    EXPECT_FALSE(fs::exists(dir / "data" / "backups"));
}

TEST(AppVersion, FailedBackupLeavesTheVersionFileForTheNextStart) {
    DataFolder t;
    write_file(t.version_file, "1.21.0");
    write_file(t.backups, "a file where the folder should be");
    auto made = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().starts_with("папка копий: ")) << made.error();
    // The version is recorded only after the copy succeeds. Were it written first, the next start
    // would see equal versions and skip the copy.
    EXPECT_EQ(file_bytes(t.version_file), "1.21.0");
}

TEST(AppVersion, PreviousVersionIsNoneWhenMissingBlankOrNotText) {
    DataFolder t;
    EXPECT_EQ(previous_app_version(t.db), std::nullopt);
    write_file(t.version_file, " \n\t");
    EXPECT_EQ(previous_app_version(t.db), std::nullopt);
    // The byte 0xFF occurs nowhere in valid UTF-8, so the whole text is refused, readable start
    // included.
    write_file(t.version_file, "1.2\xff");
    EXPECT_EQ(previous_app_version(t.db), std::nullopt);
    write_file(t.version_file, "1.21.0\n");
    EXPECT_EQ(previous_app_version(t.db), "1.21.0");
}

TEST(AppVersion, UnreadableVersionFileCountsAsNoneAndIsNotRewrittenOver) {
    // A folder in the file's place: reading fails inside the stream library.
    DataFolder t;
    // Makes a folder named app-version, which can be neither read nor replaced as a file.
    fs::create_directories(t.version_file);
    EXPECT_EQ(previous_app_version(t.db), std::nullopt);
    auto checked = check_app_version(t.db, running(), kNow, store::real_opener(), files::real_writer());
    // The failed read passes quietly as no version, but failing to record the running one is
    // reported.
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().starts_with("версия приложения: ")) << checked.error();
}

}  // namespace
}  // namespace korvelin
