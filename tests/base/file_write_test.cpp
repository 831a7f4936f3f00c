// The one file writer: how a file is created, its mode whatever the umask, no partial
// file after a failure, and folders made for the user alone.
#include "base/file_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/must.hpp"
#include "support/statement_values.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using files::Creation;
using files::WriteOptions;
using files::WriteResult;
using testing::file_bytes;
using testing::mode_of;

std::span<const std::byte> bytes_of(const std::string& text) { return std::as_bytes(std::span(text)); }

TEST(FileWrite, ExclusiveCreationTakesTheAskedModeUnderEveryUmaskAndNeverWritesOver) {
    struct Case {
        mode_t umask;
        mode_t asked;
        int expected;
    };
    const Case cases[] = {{022, 0600, 0600}, {0, 0600, 0600}, {077, 0600, 0600}, {022, 0644, 0644}, {0, 0644, 0644}};
    for (const Case& c : cases) {
        testing::TempDir dir;
        const testing::ScopedUmask mask(c.umask);
        const fs::path path = dir / "file.pdf";
        const WriteOptions fresh{.creation = Creation::exclusive, .mode = c.asked};

        auto written = files::write_file(path, bytes_of("first"), fresh);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, WriteResult::written);
        EXPECT_EQ(mode_of(path), c.expected) << "umask " << std::oct << c.umask << " asked " << c.asked;

        auto again = files::write_file(path, bytes_of("second"), fresh);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(*again, WriteResult::target_exists);
        EXPECT_EQ(file_bytes(path), "first");
    }
}

TEST(FileWrite, TruncationReplacesTheContentAndKeepsAnExistingFilesMode) {
    testing::TempDir dir;
    const testing::ScopedUmask mask(022);
    const fs::path path = dir / "app-version";
    testing::write_file(path, "a much longer earlier content");
    fs::permissions(path, fs::perms(0640));

    const WriteOptions rewrite{.creation = Creation::truncate, .mode = 0600, .sync = true};
    auto written = files::write_file(path, bytes_of("1.2"), rewrite);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, WriteResult::written);
    EXPECT_EQ(file_bytes(path), "1.2");
    EXPECT_EQ(mode_of(path), 0640);

    auto fresh = files::write_file(dir / "new", {}, rewrite);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(file_bytes(dir / "new"), "");
    EXPECT_EQ(mode_of(dir / "new"), 0600);
}

TEST(FileWrite, CopyCarriesEveryByteIntoAPrivateFileAndAFailedOneLeavesNothing) {
    testing::TempDir dir;
    const testing::ScopedUmask mask(0);
    // Several reads' worth, every byte value, so a lost or repeated chunk shows.
    std::string content;
    for (int i = 0; i < 300'000; ++i) content += static_cast<char>((i * 7 + i / 256) % 256);
    testing::write_file(dir / "source.pdf", content);
    fs::permissions(dir / "source.pdf", fs::perms(0644));

    const WriteOptions fresh{.creation = Creation::exclusive, .mode = 0600, .sync = true};
    auto copied = files::copy_file(dir / "source.pdf", dir / "copy.pdf", fresh);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(*copied, WriteResult::written);
    EXPECT_EQ(file_bytes(dir / "copy.pdf"), content);
    EXPECT_EQ(mode_of(dir / "copy.pdf"), 0600);

    // A folder opens for reading but cannot be read: the copy begun is removed again.
    fs::create_directory(dir / "folder");
    auto unreadable = files::copy_file(dir / "folder", dir / "partial.pdf", fresh);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "на этом месте папка");
    EXPECT_FALSE(fs::exists(dir / "partial.pdf"));

    auto missing = files::copy_file(dir / "missing.pdf", dir / "never.pdf", fresh);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "файл не найден");
    EXPECT_FALSE(fs::exists(dir / "never.pdf"));

    auto taken = files::copy_file(dir / "source.pdf", dir / "copy.pdf", fresh);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(*taken, WriteResult::target_exists);
}

TEST(FileWrite, FailureIsTheSystemsFailureInWords) {
    testing::TempDir dir;
    auto written = files::write_file(dir / "missing" / "file.pdf", bytes_of("x"), {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "файл не найден");

    fs::create_directory(dir / "folder");
    auto over_folder = files::write_file(dir / "folder", bytes_of("x"), {.creation = Creation::truncate});
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "на этом месте папка");
}

TEST(PrivateFolders, EveryFolderMadeIs0700AndExistingOnesKeepTheirMode) {
    testing::TempDir dir;
    const testing::ScopedUmask mask(0);
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms(0755));

    for (const fs::path& target : {dir / "open" / "a" / "b" / "c", dir / "open" / "d" / ""}) {
        const Status made = files::create_private_folders(target);
        ASSERT_TRUE(made) << target << ": " << made.error();
        EXPECT_TRUE(fs::is_directory(target)) << target;
    }
    for (const char* made : {"a", "a/b", "a/b/c", "d"}) EXPECT_EQ(mode_of(dir / "open" / made), 0700) << made;
    EXPECT_EQ(mode_of(dir / "open"), 0755);

    // Made already: nothing to do, the mode stays whatever the user set.
    fs::permissions(dir / "open" / "a", fs::perms(0750));
    EXPECT_TRUE(files::create_private_folders(dir / "open" / "a" / "b"));
    EXPECT_EQ(mode_of(dir / "open" / "a"), 0750);
}

TEST(PrivateFolders, AFileInTheWayIsReported) {
    testing::TempDir dir;
    testing::write_file(dir / "data", "a file where the folder should be");
    for (const fs::path& target : {dir / "data", dir / "data" / "backups"}) {
        const Status made = files::create_private_folders(target);
        ASSERT_FALSE(made) << target;
        EXPECT_EQ(made.error(), (dir / "data").string() + " — не папка: на её месте лежит файл") << target;
    }
}

// A file rewritten whole: the name takes the new content, a second hard name of the old
// file keeps the old one, a link at the name is replaced and its target untouched, and
// nothing is left beside it, after a failure either.
TEST(FileReplace, TheNameTakesTheNewFileAndNothingElseChanges) {
    testing::TempDir dir;
    testing::write_file(dir / "state.json", "old");
    fs::create_hard_link(dir / "state.json", dir / "second-name.json");
    testing::write_file(dir / "target.json", "target");
    fs::create_symlink(dir / "target.json", dir / "link.json");

    for (const char* name : {"state.json", "link.json", "fresh.json"}) {
        const Status replaced = files::replace_file(dir / name, bytes_of(std::string("new ") + name));
        ASSERT_TRUE(replaced) << name << ": " << replaced.error();
        EXPECT_EQ(file_bytes(dir / name), std::string("new ") + name);
        EXPECT_EQ(mode_of(dir / name), 0600) << name;
    }
    EXPECT_EQ(file_bytes(dir / "second-name.json"), "old");
    EXPECT_EQ(file_bytes(dir / "target.json"), "target");
    EXPECT_FALSE(fs::is_symlink(dir / "link.json"));

    fs::create_directory(dir / "folder");
    const Status over_folder = files::replace_file(dir / "folder", bytes_of("x"));
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "на этом месте папка");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"state.json", "second-name.json", "target.json", "link.json", "fresh.json",
                                           "folder"}));
}

// A file streamed in pieces takes them all in order; when the filling fails half-way the
// old file stays as it was and no new name is left beside it.
TEST(FileStream, ThePiecesLandWholeOrNothingChanges) {
    testing::TempDir dir;
    testing::write_file(dir / "books.journal", "old");
    const Status streamed = files::stream_file(dir / "books.journal", [](const files::StreamSink& sink) -> Status {
        for (const char* piece : {"one ", "two ", "three"}) KRV_CHECK(sink(piece));
        return {};
    });
    ASSERT_TRUE(streamed) << streamed.error();
    EXPECT_EQ(file_bytes(dir / "books.journal"), "one two three");
    EXPECT_EQ(mode_of(dir / "books.journal"), 0600);

    const Status failed = files::stream_file(dir / "books.journal", [](const files::StreamSink& sink) -> Status {
        KRV_CHECK(sink(std::string(1 << 20, 'x')));
        return fail("книга недоступна");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "книга недоступна");
    EXPECT_EQ(file_bytes(dir / "books.journal"), "one two three");
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"books.journal"});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename());
    return left;
}

files::Descriptor folder_of(const fs::path& folder) { return testing::must(files::open_folder(folder)); }

Status stream_text(int folder, std::string_view name, const std::string& text, files::Temporary temporary) {
    return files::stream_file_at(
        folder, name, [&](const files::StreamSink& sink) { return sink(text); }, temporary);
}

constexpr files::Temporary kBothTemporaries[] = {files::Temporary::unnamed_first, files::Temporary::named};

// Written by the folder's descriptor, with either temporary: the pieces land whole at the
// name (0600), a failure half-way leaves the old file and nothing beside it, and the
// folder's own name no longer matters. Only a regular file is replaced: a link or a
// folder at the name is refused naming it, and what the link points to is left alone.
TEST(FileStreamAt, ThePiecesLandInTheFolderHeldOpenWholeOrNothingChanges) {
    for (const files::Temporary temporary : kBothTemporaries) {
        SCOPED_TRACE(static_cast<int>(temporary));
        testing::TempDir dir;
        fs::create_directory(dir / "out");
        testing::write_file(dir / "target", "target");
        fs::create_symlink(dir / "target", dir / "out" / "link.journal");
        testing::write_file(dir / "out" / "books.journal", "old");
        const files::Descriptor out = folder_of(dir / "out");
        // The folder moves away and a link to another takes its name: the file follows the descriptor.
        fs::rename(dir / "out", dir / "moved");
        fs::create_directory(dir / "elsewhere");
        fs::create_directory_symlink(dir / "elsewhere", dir / "out");

        for (const char* name : {"books.journal", "fresh.journal"}) {
            const Status streamed = files::stream_file_at(
                out.get(), name,
                [&](const files::StreamSink& sink) -> Status {
                    for (const char* piece : {"one ", "two ", name}) KRV_CHECK(sink(piece));
                    return {};
                },
                temporary);
            ASSERT_TRUE(streamed) << name << ": " << streamed.error();
            EXPECT_EQ(file_bytes(dir / "moved" / name), std::string("one two ") + name);
            EXPECT_EQ(mode_of(dir / "moved" / name), 0600) << name;
        }
        const Status over_link = stream_text(out.get(), "link.journal", "x", temporary);
        ASSERT_FALSE(over_link);
        EXPECT_EQ(over_link.error(), files::not_a_file_refusal("link.journal"));
        EXPECT_TRUE(fs::is_symlink(dir / "moved" / "link.journal"));
        EXPECT_EQ(file_bytes(dir / "target"), "target");
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

        const Status failed = files::stream_file_at(
            out.get(), "books.journal",
            [](const files::StreamSink& sink) -> Status {
                KRV_CHECK(sink(std::string(1 << 20, 'x')));
                return fail("книга недоступна");
            },
            temporary);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "книга недоступна");
        EXPECT_EQ(file_bytes(dir / "moved" / "books.journal"), "one two books.journal");

        fs::create_directory(dir / "moved" / "folder");
        const Status over_folder = stream_text(out.get(), "folder", "x", temporary);
        ASSERT_FALSE(over_folder);
        EXPECT_EQ(over_folder.error(), files::not_a_file_refusal("folder"));
        EXPECT_EQ(names_in(dir / "moved"),
                  (std::set<std::string>{"books.journal", "link.journal", "fresh.journal", "folder"}));
    }
}

// A file of the longest name the folder takes is written; the temporaries an interrupted
// write left (the fixed name of older versions, and one of a write's own) are removed by
// the next write to that folder; anything else at such a name (a link, a folder, a pipe)
// is left alone and does not stop the write.
TEST(FileStreamAt, AnyNameTheFolderTakesIsWrittenAndLeftTemporariesAreSwept) {
    for (const files::Temporary temporary : kBothTemporaries) {
        SCOPED_TRACE(static_cast<int>(temporary));
        testing::TempDir dir;
        const files::Descriptor folder = folder_of(dir.path());
        const std::string longest(255, 'x');
        ASSERT_TRUE(stream_text(folder.get(), longest, "long", temporary));
        EXPECT_EQ(file_bytes(dir / longest), "long");

        const std::string own = std::string(files::kStreamTemporary) + "-4242-0123456789abcdef";
        testing::write_file(dir / std::string(files::kStreamTemporary), "left by an older version's write");
        testing::write_file(dir / own, "left by a write that was killed");
        ASSERT_TRUE(stream_text(folder.get(), "books.journal", "whole", temporary));
        EXPECT_EQ(file_bytes(dir / "books.journal"), "whole");
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{longest, "books.journal"}));

        testing::write_file(dir / "target", "target");
        fs::create_symlink(dir / "target", dir / std::string(files::kStreamTemporary));
        fs::create_directory(dir / own);
        ASSERT_EQ(::mkfifo((dir / (own.substr(0, own.size() - 1) + "0")).c_str(), 0600), 0);
        ASSERT_TRUE(stream_text(folder.get(), "books.journal", "again", temporary));
        EXPECT_EQ(file_bytes(dir / "books.journal"), "again");
        EXPECT_EQ(file_bytes(dir / "target"), "target");
        EXPECT_EQ(names_in(dir.path()),
                  (std::set<std::string>{longest, "books.journal", "target", std::string(files::kStreamTemporary), own,
                                         own.substr(0, own.size() - 1) + "0"}));
    }
}

// Names of temporaries: the fixed one, and "-<process>-<16 hexadecimal digits>" after it.
TEST(FileStreamAt, TemporaryNamesAreKnownExactly) {
    for (const char* name : {".korvelin-new", ".korvelin-new-1-0123456789abcdef", ".korvelin-new-4194304-ffffffffffffffff"})
        EXPECT_TRUE(files::is_stream_temporary(name)) << name;
    for (const char* name : {".korvelin-newer", ".korvelin-new-", ".korvelin-new--0123456789abcdef",
                             ".korvelin-new-12-0123456789ABCDEF", ".korvelin-new-12-0123456789abcde",
                             ".korvelin-new-x-0123456789abcdef", "korvelin-new", ".korvelin-new-12345678901-0123456789abcdef"})
        EXPECT_FALSE(files::is_stream_temporary(name)) << name;
}

// A temporary another process holds locked (flock, as a write of an older version holds
// its own) is neither waited for nor removed: the write goes on through its own.
TEST(FileStreamAt, ATemporaryAnotherHoldsIsNeitherWaitedForNorRemoved) {
    for (const files::Temporary temporary : kBothTemporaries) {
        SCOPED_TRACE(static_cast<int>(temporary));
        testing::TempDir dir;
        const files::Descriptor folder = folder_of(dir.path());
        const fs::path temp = dir / std::string(files::kStreamTemporary);
        testing::write_file(temp, "the other write's");
        testing::RunningProgram holder("/usr/bin/flock", {"PATH=/usr/bin:/bin"}, {"-x", temp.string(), "sh", "-c", "echo held; exec cat"});
        ASSERT_EQ(holder.next_line(testing::kHangGuard), "held") << holder.standard_error();
        // Were the write to wait, it would wait for as long as the holder runs: it runs
        // until the write has returned.
        ASSERT_TRUE(stream_text(folder.get(), "mine.journal", "mine", temporary));
        EXPECT_EQ(file_bytes(dir / "mine.journal"), "mine");
        EXPECT_EQ(file_bytes(temp), "the other write's");
        EXPECT_EQ(holder.finish(), 0);
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"mine.journal", std::string(files::kStreamTemporary)}));
    }
}

// Two writes into one folder at once never meet: each through its own temporary, both
// land whole.
TEST(FileStreamAt, WritesIntoOneFolderAtOnceBothLandWhole) {
    for (const files::Temporary temporary : kBothTemporaries) {
        SCOPED_TRACE(static_cast<int>(temporary));
        testing::TempDir dir;
        const files::Descriptor folder = folder_of(dir.path());
        constexpr int kWrites = 8;
        std::vector<Status> written(kWrites);
        std::vector<std::thread> writers;
        for (int i = 0; i < kWrites; ++i)
            writers.emplace_back([&, i] {
                const std::string piece(64 * 1024, static_cast<char>('a' + i));
                written[static_cast<std::size_t>(i)] = files::stream_file_at(
                    folder.get(), "book-" + std::to_string(i),
                    [&](const files::StreamSink& sink) -> Status {
                        for (int k = 0; k < 16; ++k) KRV_CHECK(sink(piece));
                        return {};
                    },
                    temporary);
            });
        for (std::thread& writer : writers) writer.join();
        std::set<std::string> expected;
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_TRUE(written[static_cast<std::size_t>(i)]) << written[static_cast<std::size_t>(i)].error();
            const std::string name = "book-" + std::to_string(i);
            EXPECT_EQ(file_bytes(dir / name), std::string(16 * 64 * 1024, static_cast<char>('a' + i)));
            expected.insert(name);
        }
        EXPECT_EQ(names_in(dir.path()), expected);
    }
}

// A folder inside the root is found by device and inode at any depth and through any
// link; a folder beside it, or a root that does not exist, is not inside.
TEST(FolderWithin, TheRootIsFoundFromAnyFolderBelowItWhateverItsSpelling) {
    testing::TempDir dir;
    fs::create_directories(dir / "root" / "statement" / "t-bank");
    fs::create_directories(dir / "other");
    fs::create_directory_symlink(dir / "root" / "statement", dir / "other" / "link");
    fs::create_directory_symlink(dir / "root", dir / "root-link");
    struct Case {
        fs::path folder;
        bool inside;
    };
    for (const Case& c : {Case{dir / "root", true}, Case{dir / "root" / "statement" / "t-bank", true},
                          Case{dir / "other" / "link" / "t-bank", true}, Case{dir / "root-link" / "statement", true},
                          Case{dir / "other", false}, Case{dir.path(), false}, Case{"/", false}}) {
        const files::Descriptor folder = folder_of(c.folder);
        EXPECT_EQ(testing::must(files::folder_within(folder.get(), dir / "root")), c.inside) << c.folder;
        EXPECT_EQ(testing::must(files::folder_within(folder.get(), dir / "root-link")), c.inside) << c.folder;
    }
    const files::Descriptor folder = folder_of(dir / "root");
    EXPECT_FALSE(testing::must(files::folder_within(folder.get(), dir / "missing")));
    const Result<files::Descriptor> missing = files::open_folder(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, ENOENT);
}

// A file, a link (never what it points to) or an empty folder goes; anything else is
// the system's refusal with its code.
TEST(FileRemove, AnEntryGoesAndNeverWhatALinkPointsTo) {
    testing::TempDir dir;
    testing::write_file(dir / "file.pdf", "x");
    testing::write_file(dir / "target.pdf", "target");
    fs::create_symlink(dir / "target.pdf", dir / "link.pdf");
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "full");
    testing::write_file(dir / "full" / "kept.pdf", "kept");

    for (const char* name : {"file.pdf", "link.pdf", "empty"}) {
        const Status removed = files::remove_entry(dir / name);
        ASSERT_TRUE(removed) << name << ": " << removed.error();
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
    }
    EXPECT_EQ(file_bytes(dir / "target.pdf"), "target");

    const Status full = files::remove_entry(dir / "full");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "папка не пуста");
    EXPECT_EQ(full.failure().code, ENOTEMPTY);
    EXPECT_EQ(file_bytes(dir / "full" / "kept.pdf"), "kept");
    const Status missing = files::remove_entry(dir / "missing.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, ENOENT);
}

// A folder of the user's is closed to others; a link in its place is refused and
// what it points to keeps its mode.
TEST(PrivateFolders, NarrowingClosesTheFolderAndRefusesALink) {
    testing::TempDir dir;
    const testing::ScopedUmask mask(0);
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms(0755));
    const Status narrowed = files::narrow_folder(dir / "open");
    ASSERT_TRUE(narrowed) << narrowed.error();
    EXPECT_EQ(mode_of(dir / "open"), 0700);

    fs::create_directory(dir / "elsewhere");
    fs::permissions(dir / "elsewhere", fs::perms(0755));
    fs::create_directory_symlink(dir / "elsewhere", dir / "link");
    const Status link = files::narrow_folder(dir / "link");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), files::link_refusal(dir / "link"));
    EXPECT_EQ(mode_of(dir / "elsewhere"), 0755);

    const Status missing = files::narrow_folder(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, ENOENT);
}

}  // namespace
}  // namespace korvelin
