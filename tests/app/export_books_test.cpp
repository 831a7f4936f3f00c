// `export_books` through the router: the file lands whole at the place chosen, 0600, or
// not at all; a closed dialog writes nothing; a place that cannot take it gets a Russian
// sentence naming it; a long export tells its progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_call.hpp"
#include "base/file_descriptor.hpp"
#include "base/sha256.hpp"
#include "base/writer.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/running_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class ExportBooks : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestLedger ledger(data_.path());
        ledger.account("t-bank/main", "Основной", "40817810000000000001");
        for (unsigned day = 1; day <= 28; ++day)
            ledger.op("40817810000000000001", day::from_ymd(2024, 5, day), -10'000 - day, "Оплата в SHOP001");
        ledger.flush();
        app_.context.home = out_.path().string();
        app_.emit = [this](std::string_view event, std::string_view payload) {
            std::lock_guard lock(events_mutex_);
            events_.push_back(std::string(event) + " " + std::string(payload));
        };
    }

    Result<std::string> call(const json& args) { return testing::call_command(app_, "export_books", args.dump()); }

    static json csv_at(const fs::path& path) {
        return {{"format", "csv"}, {"query", {{"start", "2024-01-01"}, {"end", "2024-12-31"}}}, {"path", path.string()}};
    }

    testing::TempDir data_;
    testing::TempDir out_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2024, 6, 3));
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    std::mutex events_mutex_;
    std::vector<std::string> events_;
};

TEST_F(ExportBooks, BothFormsLandWholeWhereTheCallSays) {
    const Result<std::string> table = call(csv_at(out_ / "ops.csv"));
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(json::parse(*table), (json{{"path", "~/ops.csv"}, {"count", 28}, {"internal", 0}}));
    EXPECT_EQ(testing::mode_of(out_ / "ops.csv"), 0600);
    EXPECT_TRUE(testing::file_bytes(out_ / "ops.csv").starts_with("\xEF\xBB\xBF"));

    const Result<std::string> journal = call({{"format", "journal"}, {"path", (out_ / "books.journal").string()}});
    ASSERT_TRUE(journal) << journal.error();
    EXPECT_EQ(json::parse(*journal), (json{{"path", "~/books.journal"}, {"count", 28}, {"internal", 0}}));
    EXPECT_TRUE(testing::file_bytes(out_ / "books.journal").starts_with("; Книга Корвелина"));
    EXPECT_EQ(testing::mode_of(out_ / "books.journal"), 0600);
    EXPECT_EQ(names_in(out_.path()), (std::set<std::string>{"ops.csv", "books.journal"}));
    std::lock_guard lock(events_mutex_);
    EXPECT_TRUE(events_.empty()) << "a quick export tells no progress";
}

TEST_F(ExportBooks, AClosedDialogWritesNothing) {
    // The stand without a path, as a dialog closed.
    const Result<std::string> none = call({{"format", "journal"}});
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ(*none, "null");
    // The program's dialog closed: the call's own path is not taken either.
    std::vector<shell::SaveAsk> asked;
    app_.save_dialog.choose = [&](const shell::SaveAsk& ask, const std::optional<std::string>&) -> shell::ChosenPlace {
        asked.push_back(ask);
        return std::optional<fs::path>();
    };
    const Result<std::string> closed = call(csv_at(out_ / "ops.csv"));
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ(*closed, "null");
    EXPECT_TRUE(names_in(out_.path()).empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Сохранить выгрузку");
    EXPECT_EQ(asked[0].name, "korvelin-операции-03.06.2024.csv");
    EXPECT_EQ(call({{"format", "journal"}}).value(), "null");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].name, "korvelin-03.06.2024.journal");
}

TEST_F(ExportBooks, APlaceThatCannotTakeTheFileIsNamed) {
    testing::write_file(out_ / "file", "x");
    fs::create_directory(out_ / "folder");
    struct Case {
        std::string path;
        std::string refusal;
    };
    const std::string out = out_.path().string();
    const std::vector<Case> cases = {
        {out + "/missing/ops.csv", "выгрузка не записана в " + out + "/missing/ops.csv: папки " + out + "/missing нет"},
        {out + "/file/ops.csv", "выгрузка не записана в " + out + "/file/ops.csv: " + out + "/file — не папка"},
        {out + "/folder", "выгрузка не записана в " + out + "/folder: на этом месте папка"},
        {"ops.csv", "выгрузка не записана в ops.csv: нужен полный путь к файлу"},
        {(data_ / "data" / "korvelin.db").string(),
         "выгрузка не записана в " + (data_ / "data" / "korvelin.db").string() + ": это папка данных программы"},
    };
    for (const Case& c : cases) {
        const Result<std::string> refused = call(csv_at(c.path));
        ASSERT_FALSE(refused) << c.path;
        EXPECT_EQ(refused.error(), c.refusal);
    }
    EXPECT_EQ(names_in(out_.path()), (std::set<std::string>{"file", "folder"}));
    EXPECT_TRUE(fs::exists(data_ / "data" / "korvelin.db"));

    // A folder the user may not write into; the superuser writes anywhere.
    if (::geteuid() != 0) {
        fs::create_directory(out_ / "locked");
        fs::permissions(out_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const Result<std::string> locked = call(csv_at(out_ / "locked" / "ops.csv"));
        ASSERT_FALSE(locked);
        EXPECT_EQ(locked.error(), "выгрузка не записана в " + (out_ / "locked" / "ops.csv").string() + ": нет доступа");
        fs::permissions(out_ / "locked", fs::perms::owner_all);
    }
    const Result<std::string> format = call({{"format", "xlsx"}, {"path", (out_ / "ops.xlsx").string()}});
    ASSERT_FALSE(format);
    EXPECT_EQ(format.error(),
              "команда export_books: аргумент format — неизвестное значение «xlsx», ожидалось одно из: csv, journal");
    const Result<std::string> no_query = call({{"format", "csv"}, {"path", (out_ / "ops.csv").string()}});
    ASSERT_FALSE(no_query);
    EXPECT_EQ(no_query.error(), "для таблицы нужен запрос ленты");
}

// The writer's streaming seam fails half-way, as a full disk would: no file and no new
// name beside it, and a file already at the place stays as it was.
TEST_F(ExportBooks, AFailedWriteLeavesNoFileAndNoNewName) {
    const std::string earlier = "; Книга Корвелина 1.22.1, выгружена 01.06.2024.\nearlier";
    testing::write_file(out_ / "books.journal", earlier);
    app_.context.writer.stream_at = [](int folder, std::string_view name, const files::StreamFill& fill) {
        return files::stream_file_at(folder, name, [&](const files::StreamSink& sink) {
            std::size_t written = 0;
            return fill([&](std::string_view piece) -> Status {
                written += piece.size();
                if (written > 100) return Error{"No space left on device", ENOSPC};
                return sink(piece);
            });
        });
    };
    for (const json& args : {json{{"format", "journal"}, {"path", (out_ / "books.journal").string()}},
                             csv_at(out_ / "ops.csv")}) {
        const Result<std::string> failed = call(args);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "выгрузка не записана в " + args["path"].get<std::string>() + ": нет места на диске");
    }
    EXPECT_EQ(names_in(out_.path()), std::set<std::string>{"books.journal"});
    EXPECT_EQ(testing::file_bytes(out_ / "books.journal"), earlier);
}

// What the data folder holds, byte for byte: the database and the kept statements.
std::map<std::string, std::string> data_files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(root)] = testing::file_bytes(entry.path());
    return files;
}

// Whether `name` lies in the folder held at `folder` and begins with `head`.
bool lies_in(const files::Descriptor& folder, const std::string& name, std::string_view head) {
    const files::Descriptor file(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) return false;
    std::string start(head.size(), '\0');
    return ::read(file.get(), start.data(), start.size()) == static_cast<ssize_t>(start.size()) && start == head;
}

constexpr std::string_view kJournalHead = "; Книга Корвелина";
constexpr std::string_view kTableHead = "\xEF\xBB\xBF";

// The folder is checked, then swapped for a link to the data folder before a byte is
// written (another process of the user's could do it at that moment): the file still
// lands in the folder that was checked, and the database stays as it was.
TEST_F(ExportBooks, AFolderSwappedForALinkAfterItsCheckStillGetsTheFile) {
    const std::map<std::string, std::string> before = data_files(data_.path());
    const fs::path chosen = out_ / "books";
    fs::create_directory(chosen);
    const files::Descriptor real(::open(chosen.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const files::Writer writer = app_.context.writer;
    app_.context.writer.stream_at = [&](int folder, std::string_view name, const files::StreamFill& fill) {
        fs::rename(chosen, out_ / "books.real");
        fs::create_directory_symlink(data_ / "data", chosen);
        return writer.stream_at(folder, name, fill);
    };
    const Result<std::string> journal = call({{"format", "journal"}, {"path", (chosen / "korvelin.db").string()}});
    ASSERT_TRUE(journal) << journal.error();
    EXPECT_TRUE(lies_in(real, "korvelin.db", kJournalHead));
    EXPECT_EQ(data_files(data_.path()), before);
}

// Another process swaps the chosen folder for a link to the data folder (to its database's
// folder, then to a kept statement's) and back, again and again, while exports run, each
// of them swapped under at least once between its folder's opening and its end: the
// database and every kept statement stay byte for byte as they were in every round, and
// each export either lands in the real folder or is refused in Russian.
TEST_F(ExportBooks, AFolderSwappedBackAndForthWhileExportsRunNeverReachesTheDataFolder) {
    const fs::path statements = data_ / "statement" / "t-bank" / "main";
    fs::create_directories(statements);
    testing::write_file(statements / "2024-05.pdf", "%PDF-1.4 kept statement");
    const std::map<std::string, std::string> before = data_files(data_.path());
    struct Target {
        fs::path link_to;
        std::string name;
    };
    const Target targets[] = {{data_ / "data", "korvelin.db"}, {statements, "2024-05.pdf"}};
    const fs::path chosen = out_ / "books";
    const fs::path aside = out_ / "books.real";
    fs::create_directory(chosen);
    const files::Descriptor real(::open(chosen.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    std::atomic<bool> stop{false};
    std::atomic<int> target{0};
    std::atomic<std::uint64_t> swaps{0};
    std::thread swapper([&] {
        std::error_code ignored;
        while (!stop) {
            fs::rename(chosen, aside, ignored);
            fs::create_directory_symlink(targets[target].link_to, chosen, ignored);
            fs::remove(chosen, ignored);
            fs::rename(aside, chosen, ignored);
            swaps.fetch_add(1);
            swaps.notify_all();
        }
    });
    // Each write waits for a whole swap to happen after it began.
    const files::Writer writer = app_.context.writer;
    app_.context.writer.stream_at = [&](int folder, std::string_view name, const files::StreamFill& fill) {
        const std::uint64_t seen = swaps.load();
        for (std::uint64_t now = seen; now < seen + 2; now = swaps.load()) swaps.wait(now);
        return writer.stream_at(folder, name, fill);
    };

    int landed = 0;
    int refused = 0;
    for (int round = 0; round < 120; ++round) {
        target = round % 2;
        const std::string name = targets[round % 2].name;
        const bool table = round % 4 >= 2;
        const fs::path path = chosen / name;
        const Result<std::string> exported =
            table ? call(csv_at(path)) : call({{"format", "journal"}, {"path", path.string()}});
        ASSERT_EQ(data_files(data_.path()), before) << "round " << round;
        if (exported) {
            ++landed;
            EXPECT_TRUE(lies_in(real, name, table ? kTableHead : kJournalHead)) << "round " << round;
            ::unlinkat(real.get(), name.c_str(), 0);
        } else {
            ++refused;
            const std::string head = "выгрузка не записана в " + path.string() + ": ";
            ASSERT_TRUE(exported.error().starts_with(head)) << exported.error();
            const std::string why = exported.error().substr(head.size());
            EXPECT_TRUE(why == "это папка данных программы" || why == "папки " + chosen.string() + " нет")
                << "round " << round << ": " << why;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(landed + refused, 120);
    EXPECT_EQ(data_files(data_.path()), before);
    ASSERT_FALSE(fs::is_symlink(chosen)) << "the swaps end with the folder back in its place";
    EXPECT_TRUE(names_in(chosen).empty()) << "nothing but the exports, each removed";
}

// The data folder is found by what the opened folder is, not by how its path is spelled:
// through a link, at any depth, and through "..", every place inside it is refused.
TEST_F(ExportBooks, APlaceInsideTheDataFolderIsRefusedWhateverItsSpelling) {
    fs::create_directories(data_ / "statement" / "t-bank" / "main");
    fs::create_directory_symlink(data_.path(), out_ / "data-link");
    fs::create_directory_symlink(data_ / "statement" / "t-bank", out_ / "bank-link");
    fs::create_directory(out_ / "folder");
    const std::map<std::string, std::string> before = data_files(data_.path());
    for (const fs::path& path :
         {out_ / "data-link" / "data" / "korvelin.db", out_ / "bank-link" / "main" / "2024-05.pdf",
          out_ / "data-link" / "ops.csv", out_ / "folder" / ".." / "data-link" / "statement" / "registry.json",
          data_ / "statement" / "t-bank" / "main" / "2024-05.pdf"}) {
        const Result<std::string> refused = call(csv_at(path));
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error(), "выгрузка не записана в " + path.string() + ": это папка данных программы");
    }
    EXPECT_EQ(data_files(data_.path()), before);
}

// The data folder moved elsewhere and linked back, its statements' folder too, and a kept
// file hard-linked beside the user's files: the folders the data folder's links lead to
// are its own, and what lies below them (never walked) keeps its files all the same,
// since no export replaces a file that is not one of its own.
TEST_F(ExportBooks, TheDataFolderMovedAndLinkedBackIsStillTheDataFolder) {
    const fs::path statements = data_ / "statement" / "t-bank" / "main";
    fs::create_directories(statements);
    testing::write_file(statements / "2024-05.pdf", "%PDF-1.4 kept statement");
    const fs::path moved = out_ / "elsewhere";
    fs::create_directories(moved);
    fs::rename(data_ / "data", moved / "data");
    fs::create_directory_symlink(moved / "data", data_ / "data");
    fs::rename(data_ / "statement", moved / "statement");
    fs::create_directory_symlink(moved / "statement", data_ / "statement");
    fs::create_directory(out_ / "mine");
    fs::create_hard_link(moved / "statement" / "t-bank" / "main" / "2024-05.pdf", out_ / "mine" / "copy.pdf");
    const std::map<std::string, std::string> before = data_files(moved);
    const auto refused_with = [&](const fs::path& path, const std::string& refusal) {
        for (const bool table : {false, true}) {
            const Result<std::string> refused =
                table ? call(csv_at(path)) : call({{"format", "journal"}, {"path", path.string()}});
            ASSERT_FALSE(refused) << path;
            EXPECT_EQ(refused.error(), refusal);
        }
    };
    for (const fs::path& path : {moved / "data" / "korvelin.db", moved / "data" / "books.journal",
                                 moved / "statement" / "ops.csv"})
        refused_with(path, "выгрузка не записана в " + path.string() + ": это папка данных программы");
    for (const fs::path& path : {moved / "statement" / "t-bank" / "main" / "2024-05.pdf", out_ / "mine" / "copy.pdf"})
        refused_with(path, path.filename().string() + ": файл уже есть и это не выгрузка Корвелина — выберите другое имя");
    EXPECT_EQ(data_files(moved), before);
    EXPECT_EQ(testing::file_bytes(out_ / "mine" / "copy.pdf"), "%PDF-1.4 kept statement");
    // The folder that holds the moved data is the user's own: an export beside it lands.
    const Result<std::string> beside = call({{"format", "journal"}, {"path", (moved / "books.journal").string()}});
    EXPECT_TRUE(beside) << beside.error();
}

// Only a regular file at the chosen name is replaced; nor is a name the export's own
// temporaries bear taken, which a later export would sweep away.
TEST_F(ExportBooks, WhatIsNoRegularFileAtTheNameIsRefusedNamingIt) {
    fs::create_directory_symlink(out_.path(), out_ / "link.journal");
    ASSERT_EQ(::mkfifo((out_ / "pipe.journal").c_str(), 0600), 0);
    std::vector<fs::path> refused = {out_ / "link.journal", out_ / "pipe.journal"};
    if (::geteuid() == 0) {
        // A device node, which only the superuser can make: as root an export once wrote
        // over /dev/full.
        ASSERT_EQ(::mknod((out_ / "device.journal").c_str(), S_IFCHR | 0600, ::makedev(1, 7)), 0);
        refused.push_back(out_ / "device.journal");
    }
    for (const fs::path& path : refused) {
        const Result<std::string> exported = call({{"format", "journal"}, {"path", path.string()}});
        ASSERT_FALSE(exported) << path;
        EXPECT_EQ(exported.error(), "выгрузка не записана в " + path.string() + ": на этом месте не обычный файл");
    }
    for (const char* name : {".korvelin-new", ".korvelin-new-12-0123456789abcdef"}) {
        const Result<std::string> exported = call({{"format", "journal"}, {"path", (out_ / name).string()}});
        ASSERT_FALSE(exported) << name;
        EXPECT_EQ(exported.error(),
                  "выгрузка не записана в " + (out_ / name).string() + ": это имя временного файла программы");
    }
    EXPECT_TRUE(fs::is_symlink(out_ / "link.journal"));
    EXPECT_TRUE(fs::is_fifo(out_ / "pipe.journal"));
}

// Whatever lies at the fixed temporary name of older versions (a file another process
// holds under flock, another user's file in a shared folder, a pipe, a folder, a socket),
// the export neither waits for it nor is refused by it: it lands through its own
// temporary and leaves that thing as it was. A holder runs until the export has returned,
// so an export that waited would never return.
TEST_F(ExportBooks, NothingAtTheOldTemporaryNameHoldsTheExport) {
    const fs::path shared = out_ / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    fs::permissions(out_.path(), fs::perms(0755));  // another user reaches the shared folder
    const fs::path temp = shared / ".korvelin-new";
    const auto exports_land = [&](const std::string& what) {
        SCOPED_TRACE(what);
        for (const bool table : {false, true}) {
            const fs::path path = shared / (table ? "ops.csv" : "books.journal");
            const Result<std::string> exported =
                table ? call(csv_at(path)) : call({{"format", "journal"}, {"path", path.string()}});
            ASSERT_TRUE(exported) << exported.error();
            EXPECT_TRUE(testing::file_bytes(path).starts_with(table ? kTableHead : kJournalHead));
        }
    };
    const std::vector<std::string> path_only = {"PATH=/usr/bin:/bin"};
    {
        testing::write_file(temp, "an older version's write, still under way");
        testing::RunningProgram holder("/usr/bin/flock", path_only, {"-x", temp.string(), "sh", "-c", "echo held; exec cat"});
        ASSERT_EQ(holder.next_line(testing::kHangGuard), "held") << holder.standard_error();
        exports_land("held under flock by another process");
        EXPECT_EQ(testing::file_bytes(temp), "an older version's write, still under way");
        EXPECT_EQ(holder.finish(), 0);
        fs::remove(temp);
    }
    if (::geteuid() == 0) {
        testing::RunningProgram holder("/usr/bin/setpriv", path_only,
                                       {"--reuid=65534", "--regid=65534", "--clear-groups", "flock", "-x",
                                        temp.string(), "sh", "-c", "echo held; exec cat"});
        ASSERT_EQ(holder.next_line(testing::kHangGuard), "held") << holder.standard_error();
        struct stat theirs {};
        ASSERT_EQ(::lstat(temp.c_str(), &theirs), 0);
        ASSERT_EQ(theirs.st_uid, 65534u);
        exports_land("another user's, held");
        EXPECT_EQ(holder.finish(), 0);
        exports_land("another user's, let go");
        ASSERT_EQ(::lstat(temp.c_str(), &theirs), 0) << "another user's file is not ours to remove";
        fs::remove(temp);
    } else {
        std::printf("[ skipped ] another user's temporary: making one needs the superuser\n");
    }
    ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
    exports_land("a pipe");
    EXPECT_TRUE(fs::is_fifo(temp));
    fs::remove(temp);
    fs::create_directory(temp);
    exports_land("a folder");
    EXPECT_TRUE(fs::is_directory(temp));
    fs::remove(temp);
    {
        const files::Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(temp.string().size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, temp.c_str(), temp.string().size());
        ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        exports_land("a socket");
        EXPECT_TRUE(fs::is_socket(temp));
    }
    EXPECT_EQ(names_in(shared), (std::set<std::string>{"books.journal", "ops.csv", ".korvelin-new"}));
}

// Two exports to one folder at once, a journal and a table, again and again: both land
// whole, each as the same export alone writes it.
TEST_F(ExportBooks, TwoExportsToOneFolderAtOnceBothLandWhole) {
    const json journal_args = {{"format", "journal"}, {"path", (out_ / "books.journal").string()}};
    ASSERT_TRUE(call(journal_args));
    ASSERT_TRUE(call(csv_at(out_ / "ops.csv")));
    const std::string journal = testing::file_bytes(out_ / "books.journal");
    const std::string table = testing::file_bytes(out_ / "ops.csv");
    for (int round = 0; round < 20; ++round) {
        Result<std::string> first = fail("");
        Result<std::string> second = fail("");
        std::thread other([&] { second = call(csv_at(out_ / "ops.csv")); });
        first = call(journal_args);
        other.join();
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(testing::file_bytes(out_ / "books.journal"), journal);
        EXPECT_EQ(testing::file_bytes(out_ / "ops.csv"), table);
        EXPECT_EQ(names_in(out_.path()), (std::set<std::string>{"books.journal", "ops.csv"}));
    }
}

// A link in the data folder to "/" (or the home folder) is looked at, not walked: an
// export anywhere else lands, and the data folder's own places are still refused.
TEST_F(ExportBooks, ALinkToTheWholeDiskInTheDataFolderRefusesNothingElse) {
    fs::create_directories(data_ / "statement");
    fs::create_directory_symlink("/", data_ / "statement" / "root");
    fs::create_directory(out_ / "mine");
    for (const fs::path& path : {out_ / "books.journal", out_ / "mine" / "books.journal"}) {
        const Result<std::string> exported = call({{"format", "journal"}, {"path", path.string()}});
        EXPECT_TRUE(exported) << path << ": " << exported.error();
    }
    const fs::path inside = data_ / "data" / "books.journal";
    const Result<std::string> refused = call({{"format", "journal"}, {"path", inside.string()}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "выгрузка не записана в " + inside.string() + ": это папка данных программы");
}

// A file already at the place is replaced only when it is one of the program's own
// exports, judged by what it holds: a file of the user's stays as it is, whatever its
// name; an earlier journal or table is replaced; the bytes of an export kept as a
// statement's original or waiting in the inbox are a statement's, and stay.
TEST_F(ExportBooks, OnlyItsOwnExportsAreReplaced) {
    const auto export_to = [&](const fs::path& path) {
        return path.extension() == ".csv" ? call(csv_at(path)) : call({{"format", "journal"}, {"path", path.string()}});
    };
    struct Theirs {
        std::string name;
        std::string bytes;
    };
    const std::vector<Theirs> theirs = {
        {"notes.journal", "мои заметки\n"},
        {"empty.journal", ""},
        {"sheet.csv", "\xEF\xBB\xBFДата;Сумма\r\n"},
        {"nearly.journal", "; Книга Корвелин\n"},
    };
    for (const Theirs& t : theirs) {
        testing::write_file(out_ / t.name, t.bytes);
        const Result<std::string> refused = export_to(out_ / t.name);
        ASSERT_FALSE(refused) << t.name;
        EXPECT_EQ(refused.error(), t.name + ": файл уже есть и это не выгрузка Корвелина — выберите другое имя");
        EXPECT_EQ(testing::file_bytes(out_ / t.name), t.bytes) << t.name;
    }

    for (const char* name : {"books.journal", "ops.csv"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(export_to(out_ / name));
        const std::string fresh = testing::file_bytes(out_ / name);
        testing::write_file(out_ / name, fresh + "an earlier export's last line\n");
        const Result<std::string> again = export_to(out_ / name);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(testing::file_bytes(out_ / name), fresh);

        // The same bytes waiting in the inbox, then kept as a stored statement's original.
        fs::create_directories(context_.data.inbox);
        fs::copy_file(out_ / name, context_.data.inbox / name);
        const std::string refusal = std::string(name) + ": файл уже есть и это не выгрузка Корвелина — выберите другое имя";
        const Result<std::string> waiting = export_to(out_ / name);
        ASSERT_FALSE(waiting);
        EXPECT_EQ(waiting.error(), refusal);
        fs::remove(context_.data.inbox / name);
        const std::string digest = sha256::hex_of(testing::file_bytes(out_ / name));
        testing::TestLedger(data_.path())
            .sql("UPDATE statement SET file_sha256 = '" + digest + "' WHERE id = (SELECT MIN(id) FROM statement)");
        const Result<std::string> stored = export_to(out_ / name);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error(), refusal);
        EXPECT_EQ(testing::file_bytes(out_ / name), fresh);
        testing::TestLedger(data_.path())
            .sql("UPDATE statement SET file_sha256 = 'moved on " + std::string(name) + "' WHERE file_sha256 = '" + digest + "'");
    }
}

TEST_F(ExportBooks, ALongExportTellsItsProgress) {
    app_.export_quiet = std::chrono::milliseconds(0);
    const Result<std::string> journal = call({{"format", "journal"}, {"path", (out_ / "books.journal").string()}});
    ASSERT_TRUE(journal) << journal.error();
    std::lock_guard lock(events_mutex_);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back(), "export-progress {\"done\":28,\"total\":28}");
}

}  // namespace
}  // namespace korvelin
