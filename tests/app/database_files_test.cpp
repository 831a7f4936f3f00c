// The database's own files after a crash and under a planted name. A write cut short
// leaves its journal hot: the next start rolls it back, so the books open as if the
// write never began. Every file the database library opens below the data folder is
// checked at that open: a pipe, a device, a socket, a link or a file with another name
// there is refused naming it, never waited on or written through, and the program
// answers everything else, and the refused calls again once the name is clear. A copy a
// killed backup left is swept at the next start, one still being made is kept, and a
// file where a folder belongs is refused in Russian naming it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/file_descriptor.hpp"
#include "base/version.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "state/startup_cells.hpp"
#include "store/backup.hpp"
#include "store/query.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"
#include "support/write_key.hpp"
#include "waiting_statement.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Every day a statement of the tests may hold.
const json kWholeSpan = {{"start", "2000-01-01"}, {"end", "2099-12-31"}};

constexpr std::string_view kNotRegular = " — не обычный файл: база не открывается";
constexpr std::string_view kLinkWords = " — ссылка: по ссылкам в папке данных ничего не записывается";
constexpr std::string_view kOtherNames = " — у файла есть другие имена (жёсткая ссылка)";
constexpr std::string_view kFolderWords = " — не обычный файл: папка";

// A stand kept running on a data root, called one command at a time; events are skipped.
class Stand {
public:
    explicit Stand(const fs::path& root)
        : program_(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}), {"--data", root.string()}) {}

    // The answer line ({"ok": …} or {"err": …}); {"err": "no answer"} when none came within
    // the guard (the stand is then ended). How long it took goes to `took`.
    json call(const std::string& command, const json& args = json::object(),
              std::chrono::milliseconds* took = nullptr) {
        const int id = ++id_;
        const auto started = Clock::now();
        if (!program_.send(json{{"id", id}, {"cmd", command}, {"args", args}}.dump())) return json{{"err", "no stand"}};
        while (std::optional<std::string> line = program_.next_line(testing::kHangGuard)) {
            json answer = json::parse(*line);
            if (answer.value("id", json()) != id) continue;
            if (took) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            return answer;
        }
        program_.kill_now();
        return json{{"err", "no answer"}};
    }

private:
    testing::RunningProgram program_;
    int id_ = 0;
};

fs::path database_of(const fs::path& root) { return root / "data" / "korvelin.db"; }
fs::path journal_of(const fs::path& root) { return root / "data" / "korvelin.db-journal"; }

// A world with one adopted statement: its operations in the database.
struct World {
    testing::WaitingStatement w;
    World() {
        const json adopted = w.adopt();
        if (adopted.value("ok", false) != true) throw std::runtime_error(adopted.dump());
    }
    const fs::path& root() const { return w.data.path(); }
};

// `root` copied whole to `crashed` while a write to its database is under way and, under
// a one-page cache, already spilled into the database file: the copy's journal is hot,
// as a kill or a power cut leaves it.
void copy_mid_write(const fs::path& root, const fs::path& crashed) {
    store::Connection db = testing::open_plain(database_of(root));
    testing::exec_sql(db,
                      "PRAGMA cache_size = 1; BEGIN IMMEDIATE; UPDATE operation SET amount = amount * 3;"
                      "CREATE TABLE pad(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 200) INSERT INTO pad SELECT randomblob(2000) FROM n; PRAGMA user_version = 999;");
    fs::copy(root, crashed, fs::copy_options::recursive);
    testing::exec_sql(db, "ROLLBACK");
}

// The crashed copy is what a crash leaves: a read-only connection cannot read it.
void expect_hot(const fs::path& root) {
    ASSERT_TRUE(fs::exists(journal_of(root)));
    ASSERT_GT(fs::file_size(journal_of(root)), 0u);
    Result<store::Connection> db = store::Connection::open_read_only(database_of(root));
    ASSERT_TRUE(db) << db.error();
    Status read = db->exec("PRAGMA schema_version");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().code, SQLITE_READONLY_ROLLBACK) << read.error();
}

// A world, and its copy made mid-write.
struct CrashedWorld {
    World world;
    testing::TempDir dir;
    fs::path crashed = dir / "crashed";
    CrashedWorld() { copy_mid_write(world.root(), crashed); }
};

// Start-up on the test's folder, its diagnostics kept from the test's output.
void start(const context::Context& context) {
    (void)testing::captured_output(
        [&](std::FILE* diagnostics) { main::start_up(context, testing::write_key(), diagnostics); });
}

// A command of the program in process on `context`'s folder; a failure as {"error": …}.
json call_in(const context::Context& context, state::AppState& state, const char* command, const json& args) {
    const commands::App app{.context = context, .state = state, .emit = {}};
    Result<std::string> answer = testing::call_command(app, command, args.dump());
    if (!answer) return json{{"error", answer.error()}};
    return json::parse(*answer);
}

TEST(DatabaseFiles, AfterACrashMidWriteTheStandStartsWithTheFiguresOfBeforeTheWrite) {
    CrashedWorld c;
    World& world = c.world;
    const fs::path& crashed = c.crashed;
    expect_hot(crashed);
    if (HasFatalFailure()) return;

    json before;
    {
        Stand clean(world.root());
        before = clean.call("overview", kWholeSpan);
        ASSERT_TRUE(before.contains("ok")) << before;
    }
    Stand stand(crashed);
    const json about = stand.call("about");
    ASSERT_TRUE(about.contains("ok")) << about;
    EXPECT_TRUE(about["ok"]["startup_error"].is_null()) << about;
    const json after = stand.call("overview", kWholeSpan);
    EXPECT_EQ(after.value("ok", json()), before["ok"]) << after;
    EXPECT_FALSE(fs::exists(journal_of(crashed)));
}

TEST(DatabaseFiles, AfterACrashMidWriteTheProgramsStartRollsTheWriteBack) {
    CrashedWorld c;
    World& world = c.world;
    const fs::path& crashed = c.crashed;
    expect_hot(crashed);
    if (HasFatalFailure()) return;
    const json before = world.w.call("overview", kWholeSpan);
    ASSERT_FALSE(before.contains("error")) << before;

    const context::Context context = testing::test_context(crashed);
    start(context);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_FALSE(fs::exists(journal_of(crashed)));
    state::AppState state(context.data.database, state::load_book, context.opener);
    EXPECT_EQ(call_in(context, state, "overview", kWholeSpan), before);
    EXPECT_EQ(testing::user_version(context.data.database), static_cast<std::int64_t>(store::schema::kSchemaVersion));
}

// Every read-only open of the database goes through the opener: a hot journal that a
// reader of the context or a backup's copy meets is rolled back through the opener's
// `recover`, the seam seeing it while the journal is still hot, and the read has the rows
// of before the write.
TEST(DatabaseFiles, AReaderThatMeetsAHotJournalHasItRolledBackThroughTheOpenersRecover) {
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "a backup's copy" : "context::open_read");
        CrashedWorld c;
        expect_hot(c.crashed);
        if (HasFatalFailure()) return;
        const std::string sum_sql = "SELECT sum(amount) FROM operation";
        const auto sum_of = [&](store::Connection& db) {
            return std::get<0>(testing::must(store::query_rows<std::int64_t>(db, sum_sql)).at(0));
        };
        store::Connection clean = testing::must(store::Connection::open_read_only(database_of(c.world.root())));
        const std::int64_t before = sum_of(clean);

        context::Context context = testing::test_context(c.crashed);
        int asked = 0;
        bool hot_when_asked = false;
        context.opener.recover = [&, real = context.opener.recover](const fs::path& path) -> Status {
            ++asked;
            hot_when_asked = fs::exists(journal_of(c.crashed));
            return real(path);
        };
        if (backup) {
            const fs::path copy = c.dir / "копия.db";
            ASSERT_TRUE(store::schema::vacuum_into(context.data.database, copy, context.opener, context.writer));
            store::Connection copied = testing::must(store::Connection::open_read_only(copy));
            EXPECT_EQ(sum_of(copied), before);
        } else {
            Result<store::Connection> db = context::open_read(context);
            ASSERT_TRUE(db) << db.error();
            EXPECT_EQ(sum_of(*db), before);
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(hot_when_asked);
        EXPECT_FALSE(fs::exists(journal_of(c.crashed)));
    }
}

// Another program writing to the database of `root` killed with its write spilled into
// the file: its journal is left hot.
void kill_a_writer_mid_write(const fs::path& root) {
    const std::string database = database_of(root).string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends with the write spilled and open: nothing rolls it back on the way out.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(1);
        const int rc = sqlite3_exec(db,
                                    "PRAGMA cache_size = 1; BEGIN IMMEDIATE; UPDATE operation SET amount = amount * 3;"
                                    "CREATE TABLE pad(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 200) INSERT INTO pad SELECT randomblob(2000) FROM n;",
                                    nullptr, nullptr, nullptr);
        ::_exit(rc == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::exists(journal_of(root)));
}

// Another program killed mid-write beside a running one: the running one's kept reader,
// read-only, meets the hot journal, has it rolled back, and answers the figures of before.
TEST(DatabaseFiles, AWriterKilledBesideTheRunningStandLeavesItsFiguresAsTheyWere) {
    World world;
    Stand stand(world.root());
    const json figures = stand.call("overview", kWholeSpan);
    ASSERT_TRUE(figures.contains("ok")) << figures;
    kill_a_writer_mid_write(world.root());
    if (::testing::Test::HasFatalFailure()) return;

    const json after = stand.call("overview", kWholeSpan);
    EXPECT_EQ(after.value("ok", json()), figures["ok"]) << after;
    EXPECT_FALSE(fs::exists(journal_of(world.root())));
}

// The kept reader has the journal rolled back through the context's opener (its
// `recover`): when that fails, the read is refused in Russian, nothing is built of the
// half-written file, and the next read tries again.
TEST(DatabaseFiles, AFailedRollbackForTheKeptReaderIsToldAndTheNextReadTriesAgain) {
    World world;
    const context::Context& context = world.w.context;
    bool refuse = true;
    int asked = 0;
    store::Opener opener = context.opener;
    opener.recover = [&, real = context.opener.recover](const fs::path& path) -> Status {
        ++asked;
        if (refuse) return fail("база: диск не отвечает");
        return real(path);
    };
    state::AppState state(context.data.database, state::load_book, opener);
    const json before = call_in(context, state, "overview", kWholeSpan);
    ASSERT_FALSE(before.contains("error")) << before;
    kill_a_writer_mid_write(world.root());
    if (::testing::Test::HasFatalFailure()) return;

    EXPECT_EQ(call_in(context, state, "overview", kWholeSpan), json({{"error", "база: диск не отвечает"}}));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(journal_of(world.root())));
    refuse = false;
    EXPECT_EQ(call_in(context, state, "overview", kWholeSpan), before);
    EXPECT_FALSE(fs::exists(journal_of(world.root())));
}

// A unix socket bound at `path`: the file stays until removed.
void make_socket(const fs::path& path) {
    const files::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_TRUE(fd.valid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
}

struct Planted {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::string_view words;
};

const std::vector<Planted>& planted_kinds() {
    static const std::vector<Planted> kinds = {
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, kNotRegular},
        {"a link to an endless device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, kLinkWords},
        {"a socket", make_socket, kNotRegular},
        {"a folder", [](const fs::path& at) { ASSERT_TRUE(fs::create_directory(at)); }, kFolderWords},
    };
    return kinds;
}

// With the book loaded, a pipe, a device link, a socket or a folder put at the journal's
// or the WAL's name: the reading command is refused naming it at once, `about` answers, and
// once it is gone the figures are back.
TEST(DatabaseFiles, AFileOfAnotherKindAtAJournalNameWhileRunningIsRefusedNamingIt) {
    World world;
    Stand stand(world.root());
    const json figures = stand.call("overview", kWholeSpan);
    ASSERT_TRUE(figures.contains("ok")) << figures;
    for (const std::string suffix : {"-journal", "-wal"}) {
        for (const Planted& kind : planted_kinds()) {
            SCOPED_TRACE(std::string(kind.what) + " at korvelin.db" + suffix);
            const fs::path at = database_of(world.root()).string() + suffix;
            kind.plant(at);
            if (HasFatalFailure()) return;
            std::chrono::milliseconds took{};
            const json refused = stand.call("overview", kWholeSpan, &took);
            ASSERT_TRUE(refused.contains("err")) << refused;
            EXPECT_EQ(refused["err"], "база: " + at.string() + std::string(kind.words));
            std::printf("[ figure ] %s at korvelin.db%s: refused %lld ms after the call\n", kind.what, suffix.c_str(),
                        static_cast<long long>(took.count()));
            const json about = stand.call("about");
            EXPECT_TRUE(about.contains("ok")) << about;
            fs::remove(at);
            EXPECT_EQ(stand.call("overview", kWholeSpan).value("ok", json()), figures["ok"]);
        }
    }
}

// A hard link at the WAL's name, made before the start and while running: refused naming
// it, and the outside file it shares keeps every byte.
TEST(DatabaseFiles, AHardLinkAtTheWalNameIsRefusedAndItsTwinKeepsItsBytes) {
    World world;
    testing::TempDir dir;
    const fs::path twin = dir / "notes.txt";
    const std::string notes(70000, 'n');
    testing::write_file(twin, notes);
    const fs::path wal = database_of(world.root()).string() + "-wal";
    const std::string expected = "база: " + wal.string() + std::string(kOtherNames);
    {
        SCOPED_TRACE("before the start");
        fs::create_hard_link(twin, wal);
        Stand stand(world.root());
        const json about = stand.call("about");
        ASSERT_TRUE(about.contains("ok")) << about;
        EXPECT_EQ(about["ok"]["startup_error"], expected) << about;
        const json refused = stand.call("overview", kWholeSpan);
        EXPECT_EQ(refused.value("err", ""), expected) << refused;
        EXPECT_EQ(testing::file_bytes(twin), notes);
        fs::remove(wal);
        EXPECT_TRUE(stand.call("overview", kWholeSpan).contains("ok"));
    }
    {
        SCOPED_TRACE("while running");
        Stand stand(world.root());
        const json figures = stand.call("overview", kWholeSpan);
        ASSERT_TRUE(figures.contains("ok")) << figures;
        fs::create_hard_link(twin, wal);
        const json refused = stand.call("overview", kWholeSpan);
        EXPECT_EQ(refused.value("err", ""), expected) << refused;
        // A write meets it too, and writes nothing through it.
        const json snapshot = stand.call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-31"},
                                                          {"amount", "1"}, {"note", ""}});
        EXPECT_FALSE(snapshot.contains("ok") && snapshot["ok"].value("ok", true)) << snapshot;
        EXPECT_EQ(testing::file_bytes(twin), notes);
        fs::remove(wal);
        EXPECT_EQ(stand.call("overview", kWholeSpan).value("ok", json()), figures["ok"]);
    }
}

// The one copy a backup is making in `backups`.
fs::path copy_in_the_making(const fs::path& backups) {
    for (const auto& entry : fs::directory_iterator(backups)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".korvelin-copy-") && !name.ends_with("-journal")) return entry.path();
    }
    return {};
}

// A file put at the WAL's name between two reads of the kept reader, then taken away: the
// read in between is refused naming it, the reader never turns to WAL (where it would
// hold its lock on the database until it closed), and the next write goes through at
// once instead of waiting out the busy timeout.
TEST(DatabaseFiles, AFileAtTheWalNameBetweenTwoReadsIsRefusedAndTheNextWriteGoesThrough) {
    World world;
    Stand stand(world.root());
    const json figures = stand.call("overview", kWholeSpan);
    ASSERT_TRUE(figures.contains("ok")) << figures;
    const fs::path wal = database_of(world.root()).string() + "-wal";
    testing::write_file(wal, std::string(4096, 'w'));
    const json refused = stand.call("overview", kWholeSpan);
    EXPECT_EQ(refused.value("err", ""),
              "база: " + wal.string() + " — файл журнала WAL, которого программа не создавала")
        << refused;
    fs::remove(wal);
    EXPECT_FALSE(fs::exists(database_of(world.root()).string() + "-shm"));

    store::Connection db = testing::open_plain(database_of(world.root()));
    const std::string account = testing::query_text(db, "SELECT folder FROM account");
    std::chrono::milliseconds took{};
    const json written = stand.call("set_snapshot", {{"account", account}, {"dayIso", "2024-03-31"},
                                                     {"amount", "1"}, {"note", ""}},
                                    &took);
    EXPECT_TRUE(written.contains("ok")) << written;
    std::printf("[ figure ] the write after the WAL's name was cleared answered in %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_TRUE(stand.call("overview", kWholeSpan).contains("ok"));
}

// A pipe, or a hard link to an empty file outside, put at the backup copy's name after
// the database library wrote the copy and before it is synced and named: the backup is
// refused in Russian naming the copy, never waits, never names what was put there, and
// removes nothing of it; the version file stays, so the next start backs up again.
TEST(DatabaseFiles, AFileSwappedInForTheBackupsCopyIsRefusedNamingItAndTheNextStartBacksUp) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& copy, const fs::path& outside)> put;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& copy, const fs::path&) { ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0); }},
        {"a hard link to an empty file outside",
         [](const fs::path& copy, const fs::path& outside) { fs::create_hard_link(outside, copy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        const fs::path data = database_of(world.root()).parent_path();
        testing::write_file(data / "app-version", "1.21.0");
        testing::TempDir dir;
        const fs::path outside = dir / "пустой.txt";
        testing::write_file(outside, "");

        context::Context context = world.w.context;
        const files::Writer real = context.writer;
        fs::path swapped;
        context.writer.name_open = [&, real](int fd, const fs::path& to) {
            swapped = copy_in_the_making(data / "backups");
            fs::remove(swapped);
            c.put(swapped, outside);
            return real.name_open(fd, to);
        };
        const auto started = Clock::now();
        start(context);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        ASSERT_FALSE(swapped.empty());
        EXPECT_EQ(main::startup_error(), "копия базы: " + swapped.string() +
                                             " — копию подменили во время записи: её имя теперь у другого файла");
        std::printf("[ figure ] %s swapped in for the copy: the start refused it in %lld ms\n", c.what,
                    static_cast<long long>(took.count()));
        EXPECT_TRUE(fs::exists(fs::symlink_status(swapped)));
        EXPECT_EQ(testing::file_bytes(outside), "");
        for (const auto& entry : fs::directory_iterator(data / "backups"))
            EXPECT_FALSE(store::schema::is_backup_name(entry.path())) << entry.path();
        EXPECT_EQ(testing::file_bytes(data / "app-version"), "1.21.0");

        start(world.w.context);
        EXPECT_EQ(main::startup_error(), std::nullopt);
        EXPECT_EQ(testing::file_bytes(data / "app-version"), kVersion);
        std::vector<fs::path> backups;
        for (const auto& entry : fs::directory_iterator(data / "backups"))
            if (store::schema::is_backup_name(entry.path())) backups.push_back(entry.path());
        ASSERT_EQ(backups.size(), 1u);
        store::Connection copy = testing::open_plain(backups.front());
        EXPECT_EQ(testing::query_int(copy, "SELECT COUNT(*) FROM statement"), 1);
        EXPECT_EQ(testing::file_bytes(outside), "");
    }
}

// Copies a killed backup left go at the next start with their journals; a copy a running
// backup holds, and every look-alike, stay.
TEST(DatabaseFiles, CopiesAKilledBackupLeftAreSweptAtTheNextStart) {
    World world;
    const fs::path backups = database_of(world.root()).parent_path() / "backups";
    fs::create_directories(backups);
    const std::vector<std::string> left = {".korvelin-copy-0123456789abcdef", ".korvelin-copy-0123456789abcdef-journal",
                                           ".korvelin-copy-fedcba9876543210", ".korvelin-copy-00000000aaaaaaaa-journal"};
    const std::vector<std::string> kept = {".korvelin-copy-held0000000000000", "korvelin-copy-0123456789abcdef",
                                           ".korvelin-cop-0123456789abcdef", "korvelin-before-1.21.0-20240101-000000.db",
                                           ".korvelin-copy-pipe", ".korvelin-copy-link"};
    for (const std::string& name : left) testing::write_file(backups / name, "копия " + name);
    for (const std::string& name : kept) {
        if (name == ".korvelin-copy-pipe")
            ASSERT_EQ(::mkfifo((backups / name).c_str(), 0600), 0);
        else if (name == ".korvelin-copy-link")
            fs::create_symlink(database_of(world.root()), backups / name);
        else
            testing::write_file(backups / name, "своё " + name);
    }
    // A backup still running holds its copy locked.
    const files::Descriptor held(::open((backups / kept.front()).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

    start(world.w.context);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(fs::symlink_status(backups / name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(backups / name))) << name;
    EXPECT_EQ(testing::file_bytes(backups / kept[1]), "своё " + kept[1]);
}

// A file where the backups folder or the inbox belongs: a Russian sentence naming it.
TEST(DatabaseFiles, AFileWhereAFolderBelongsIsRefusedInRussianNamingIt) {
    {
        SCOPED_TRACE("a file at backups");
        World world;
        const fs::path data = database_of(world.root()).parent_path();
        testing::write_file(data / "backups", "не папка");
        testing::write_file(data / "app-version", "1.21.0");
        start(world.w.context);
        EXPECT_EQ(main::startup_error(),
                  "папка копий: " + (data / "backups").string() + " — не папка: на её месте лежит файл");
        EXPECT_EQ(testing::file_bytes(data / "backups"), "не папка");
    }
    {
        SCOPED_TRACE("a file at statement/inbox");
        testing::TempDir dir;
        const context::Context context = testing::test_context(dir.path());
        fs::create_directories(context.data.statements);
        testing::write_file(context.data.inbox, "не папка");
        state::AppState state(context.data.database, state::load_book, context.opener);
        const json answer = call_in(context, state, "import_pdf", {{"name", "выписка.pdf"}, {"data", {37, 80, 68, 70}}});
        EXPECT_NE(answer.dump().find("папка входящих: " + context.data.inbox.string() +
                                     " — не папка: на её месте лежит файл"),
                  std::string::npos)
            << answer;
        EXPECT_EQ(testing::file_bytes(context.data.inbox), "не папка");
    }
}

}  // namespace
}  // namespace korvelin
