// What lies at a name the program reads below its data folder is read only when it is a
// regular file of the user's, no further than its size: a pipe, a device or a link there
// is refused with its name and never waited on, and every other call still answers.
// Files rewritten whole are written beside and renamed over, so a hard link at the name
// keeps its outside twin; a data root of another user's is refused; a statement file an
// interrupted import left without its row is removed at the next start only when its
// bytes are kept elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/file_descriptor.hpp"
#include "base/version.hpp"
#include "context/import_effects.hpp"
#include "import/stray_statements.hpp"
#include "startup.hpp"
#include "state/startup_cells.hpp"
#include "store/schema.hpp"
#include "store/schema_text.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "waiting_statement.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Far more than an answer takes; only a guard, so that a hang fails the test instead of
// holding it for good.
constexpr std::chrono::seconds kAnswerGuard{30};

void make_fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The stand on `root` answers each call in turn within the guard; the answers, or none
// when one did not come (the stand is then ended).
std::optional<std::vector<json>> stand_answers(const fs::path& root, const std::vector<json>& calls) {
    testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                                  {"--data", root.string()});
    if (!stand.started()) return std::nullopt;
    std::vector<json> answers;
    int id = 0;
    for (const json& call : calls) {
        ++id;
        json line = call;
        line["id"] = id;
        if (!stand.send(line.dump())) break;
        for (;;) {
            std::optional<std::string> got = stand.next_line(kAnswerGuard);
            if (!got) {
                stand.kill_now();
                return std::nullopt;
            }
            json answer = json::parse(*got);
            if (answer.value("id", json()) != id) continue;  // an event
            answers.push_back(std::move(answer));
            break;
        }
    }
    return answers;
}

json about_call() { return json{{"cmd", "about"}, {"args", json::object()}}; }
json adopt_call() {
    return json{{"cmd", "adopt_pdf"},
                {"args", {{"inbox", testing::kWaitingName}, {"folder", nullptr}, {"name", "Карта"}}}};
}

// Where an adoption of the waiting statement files it, relative to the data root.
fs::path filed_name() {
    testing::WaitingStatement good;
    const json adopted = good.adopt();
    const std::string message = adopted.value("message", "");
    if (adopted["ok"] != true || !message.starts_with("→ ")) throw std::runtime_error(adopted.dump());
    return fs::path("statement") / message.substr(std::string("→ ").size());
}

TEST(DataFolderFiles, APipeOrALinkWhereTheProgramReadsIsRefusedWithItsNameAndAboutAnswers) {
    struct Case {
        const char* what;
        // Prepares the data folder and gives the name planted there, relative to it.
        std::function<fs::path(testing::WaitingStatement&)> plant;
        bool adopt;            // the adoption meets it; else the start does
        const char* expected;  // what the refusal says after the name
    };
    const fs::path filed = filed_name();
    const std::vector<Case> cases = {
        {"a pipe at the version file",
         [](testing::WaitingStatement& w) {
             make_fifo(w.context.data.database.parent_path() / "app-version");
             return fs::path("data") / "app-version";
         },
         false, " — не обычный файл: именованный канал"},
        {"a link to an endless device at the version file",
         [](testing::WaitingStatement& w) {
             fs::create_symlink("/dev/zero", w.context.data.database.parent_path() / "app-version");
             return fs::path("data") / "app-version";
         },
         false, " — ссылка: по ссылкам в папке данных ничего не записывается"},
        {"a pipe at the legacy registry file",
         [](testing::WaitingStatement& w) {
             make_fifo(w.context.data.registry_json);
             return fs::path("statement") / "registry.json";
         },
         false, " — не обычный файл: именованный канал"},
        {"a pipe at the filed statement's name",
         [&](testing::WaitingStatement& w) {
             make_fifo(w.data.path() / filed);
             return filed;
         },
         true, " — не обычный файл: именованный канал"},
        {"a pipe as the inbox file being adopted",
         [](testing::WaitingStatement& w) {
             fs::remove(w.inbox_file());
             make_fifo(w.inbox_file());
             return fs::path(testing::kWaitingName);  // the inbox's files are named by their name
         },
         true, " — не обычный файл: именованный канал"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::WaitingStatement w;
        const fs::path planted = c.plant(w);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string named = planted.is_absolute() || planted.has_parent_path()
                                      ? (w.data.path() / planted).string()
                                      : planted.string();

        std::vector<json> calls = {about_call()};
        if (c.adopt) calls.push_back(adopt_call());
        calls.push_back(about_call());
        const auto answers = stand_answers(w.data.path(), calls);
        ASSERT_TRUE(answers) << "the stand gave no answer";
        ASSERT_EQ(answers->size(), calls.size());
        const json& about = answers->front()["ok"];
        ASSERT_TRUE(about.is_object()) << answers->front();
        if (c.adopt) {
            EXPECT_TRUE(about["startup_error"].is_null()) << about;
            const json& refused = (*answers)[1]["ok"];
            EXPECT_EQ(refused["ok"], false) << (*answers)[1];
            EXPECT_NE(refused.value("message", "").find(named + c.expected), std::string::npos) << refused;
        } else {
            ASSERT_TRUE(about["startup_error"].is_string()) << about;
            EXPECT_NE(about["startup_error"].get<std::string>().find(named + c.expected), std::string::npos) << about;
        }
        EXPECT_TRUE(answers->back()["ok"].is_object()) << answers->back();
    }
}

// Start-up on the test's folder, its diagnostics kept from the test's output.
void start(const context::Context& context) {
    (void)testing::captured_output(
        [&](std::FILE* diagnostics) { main::start_up(context, testing::write_key(), diagnostics); });
}

TEST(DataFolderFiles, AHardLinkAtTheVersionFileKeepsItsOutsideTwin) {
    testing::TempDir dir;
    const fs::path root = dir / "root";
    const fs::path twin = dir / "outside.txt";
    write_text(twin, "1.21.0");
    fs::create_directories(root / "data");
    fs::create_hard_link(twin, root / "data" / "app-version");

    const context::Context context = testing::test_context(root);
    start(context);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_EQ(main::previous_version(), "1.21.0");
    EXPECT_EQ(text_of(root / "data" / "app-version"), kVersion);
    EXPECT_EQ(text_of(twin), "1.21.0");
}

TEST(DataFolderFiles, AVersionFileOverFourKibibytesCountsAsUnreadable) {
    testing::TempDir dir;
    write_text(dir / "data" / "app-version", std::string(4097, ' ') + "1.21.0");
    const context::Context context = testing::test_context(dir.path());
    start(context);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_EQ(main::previous_version(), std::nullopt);
    EXPECT_EQ(text_of(dir / "data" / "app-version"), kVersion);
}

TEST(DataFolderFiles, ARootOfAnotherUserIsRefusedBeforeAnythingIsMadeInIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    testing::TempDir dir;
    const fs::path root = dir / "root";
    fs::create_directories(root);
    ASSERT_EQ(::chown(root.c_str(), 54321, 54321), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    // Also through a link at the root: the folder it leads to decides.
    const fs::path link = dir / "link";
    fs::create_symlink(root, link);
    for (const fs::path& named : {root, link}) {
        SCOPED_TRACE(named.string());
        const context::Context context = testing::test_context(named);
        start(context);
        EXPECT_EQ(main::startup_error(), named.string() + " — папка другого пользователя: в неё ничего не записывается");
        EXPECT_TRUE(fs::is_empty(root));
    }
}

// Every file below the statements folder, relative to the data root.
std::vector<std::string> statement_files(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / "statement"))
        if (entry.is_regular_file()) found.push_back(entry.path().lexically_relative(root).string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(DataFolderFiles, AFileWithoutItsRowGoesAtTheNextStartOnlyWhenItsBytesAreKeptElsewhere) {
    const fs::path filed = filed_name();
    {
        SCOPED_TRACE("its inbox twin waits: the adoption killed before its commit");
        testing::WaitingStatement w;
        ASSERT_NO_THROW(fs::create_directories((w.data.path() / filed).parent_path()));
        fs::create_hard_link(w.inbox_file(), w.data.path() / filed);
        start(w.context);
        EXPECT_EQ(main::startup_error(), std::nullopt);
        EXPECT_FALSE(fs::exists(w.data.path() / filed));
        // Its account's and bank's folders went with it.
        EXPECT_FALSE(fs::exists((w.data.path() / filed).parent_path().parent_path()));
        EXPECT_TRUE(fs::exists(w.inbox_file()));
        // The adoption files it under the name it would have had.
        const json adopted = w.adopt();
        EXPECT_EQ(adopted["ok"], true) << adopted;
        EXPECT_EQ(adopted["message"], "→ " + filed.lexically_relative("statement").string()) << adopted;
    }
    {
        SCOPED_TRACE("a row names its twin");
        testing::WaitingStatement w;
        ASSERT_EQ(w.adopt()["ok"], true);
        const fs::path copy = (w.data.path() / filed).parent_path() / "копия.pdf";
        fs::copy_file(w.data.path() / filed, copy);
        start(w.context);
        EXPECT_EQ(main::startup_error(), std::nullopt);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(statement_files(w.data.path()), std::vector<std::string>{filed.string()});
    }
    {
        SCOPED_TRACE("neither: the user's only copy stays");
        testing::WaitingStatement w;
        ASSERT_EQ(w.adopt()["ok"], true);
        const fs::path own = w.data.path() / "statement" / "банк" / "счёт" / "своя.pdf";
        write_text(own, "%PDF-1.4 своя выписка");
        // The same bytes as a filed statement whose file is gone: no copy of them is kept.
        const fs::path orphan = w.data.path() / "statement" / "банк" / "счёт" / "сирота.pdf";
        fs::copy_file(w.data.path() / filed, orphan);
        fs::remove(w.data.path() / filed);
        start(w.context);
        EXPECT_EQ(main::startup_error(), std::nullopt);
        EXPECT_EQ(text_of(own), "%PDF-1.4 своя выписка");
        EXPECT_TRUE(fs::exists(orphan));
    }
}

// Bytes this process has read so far (rchar of /proc/self/io).
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
    return 0;
}

// A file past a statement's size beside a filed statement is no twin of anything: the
// start leaves it as it is, unread.
TEST(DataFolderFiles, AHugeFileBesideAFiledStatementIsLeftUnreadAtStart) {
    const fs::path filed = filed_name();
    testing::WaitingStatement w;
    ASSERT_EQ(w.adopt()["ok"], true);
    const fs::path big = (w.data.path() / filed).parent_path() / "большой.pdf";
    { std::ofstream(big, std::ios::binary) << "%PDF-1.4\n"; }
    fs::resize_file(big, std::uintmax_t{60} << 20);
    const std::uint64_t before = bytes_read();
    start(w.context);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_LT(bytes_read() - before, std::uint64_t{20} << 20);
    EXPECT_EQ(fs::file_size(big), std::uintmax_t{60} << 20);
}

// A file of `size` bytes whose first bytes are `head` and whose rest is a hole.
void write_sparse(const fs::path& path, const std::string& head, std::uintmax_t size) {
    fs::create_directories(path.parent_path());
    { std::ofstream(path, std::ios::binary) << head; }
    fs::resize_file(path, size);
}

// Forty strays of a 50 MiB inbox file's size beside it: holes that differ from it at
// once are left after a few blocks each; byte-identical copies are read together no
// further than the start's bound, and the rest wait for later starts.
TEST(DataFolderFiles, AStartReadsItsStraysNoFurtherThanItsBound) {
    constexpr std::uintmax_t kSize = std::uintmax_t{50} << 20;
    constexpr int kStrays = 40;
    const std::string head = "%PDF-1.4 большая выписка\n";
    for (const bool same_bytes : {false, true}) {
        SCOPED_TRACE(same_bytes ? "byte-identical strays" : "strays of holes");
        testing::TempDir root;
        const context::Context context = testing::test_context(root.path());
        write_sparse(context.data.inbox / "большая.pdf", head, kSize);
        const fs::path folder = context.data.statements / "банк" / "счёт";
        const auto stray = [&](int i) { return folder / ("лишняя-" + std::to_string(i) + ".pdf"); };
        for (int i = 0; i < kStrays; ++i) write_sparse(stray(i), same_bytes ? head : std::string(), kSize);
        const auto left = [&] {
            int count = 0;
            for (int i = 0; i < kStrays; ++i) count += fs::exists(stray(i)) ? 1 : 0;
            return count;
        };

        const std::uint64_t before = bytes_read();
        start(context);
        const std::uint64_t read = bytes_read() - before;
        EXPECT_EQ(main::startup_error(), std::nullopt);
        std::printf("[ figure ] %s: the start read %.1f MiB\n", same_bytes ? "byte-identical" : "holes",
                    static_cast<double>(read) / (1 << 20));
        EXPECT_TRUE(fs::exists(context.data.inbox / "большая.pdf"));
        if (!same_bytes) {
            EXPECT_EQ(left(), kStrays);
            EXPECT_LT(read, std::uint64_t{16} << 20);
            continue;
        }
        EXPECT_LE(read, import::kStraySweepReadBytes + (std::uint64_t{16} << 20));
        const int after_first = left();
        EXPECT_LT(after_first, kStrays);
        EXPECT_GT(after_first, 0);
        start(context);
        EXPECT_LT(left(), after_first);
    }
}

// `path`'s bytes replaced in place by `bytes` of the same length: the same inode, the same
// size, and a time of change that may not move within the kernel's tick.
void rewrite_in_place(const fs::path& path, const std::string& bytes) {
    ASSERT_EQ(fs::file_size(path), bytes.size());
    const files::Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << path;
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

// A stray compared outside the lock is removed under it only when nothing changed
// meanwhile: its file or its twin's replaced, or a row naming it committed since, and it
// stays.
TEST(DataFolderFiles, AStrayOrItsTwinChangedAfterTheirReadStays) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& stray, const fs::path& twin, store::Connection& db)> change;
    };
    const std::string other(testing::WaitingStatement().bytes.size(), 'x');
    const Case cases[] = {
        {"the stray replaced",
         [&](const fs::path& stray, const fs::path&, store::Connection&) {
             fs::remove(stray);
             testing::write_file(stray, other);
         }},
        {"its twin replaced",
         [&](const fs::path&, const fs::path& twin, store::Connection&) {
             fs::remove(twin);
             testing::write_file(twin, other);
         }},
        {"the stray rewritten in place, as large as it was",
         [&](const fs::path& stray, const fs::path&, store::Connection&) { rewrite_in_place(stray, other); }},
        {"its twin rewritten in place, as large as it was",
         [&](const fs::path&, const fs::path& twin, store::Connection&) { rewrite_in_place(twin, other); }},
        {"a row naming it committed",
         [](const fs::path& stray, const fs::path&, store::Connection& db) {
             testing::exec_sql(db, "PRAGMA foreign_keys = OFF; INSERT INTO statement(account, contract, currency, "
                                   "period_from, covered_to, file_sha256, file_path, imported_at) VALUES ('банк/счёт', "
                                   "'x', 'RUB', '2024-01-01', '2024-01-31', 'x', '" +
                                       stray.string() + "', '2024-02-01')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::WaitingStatement w;
        const fs::path stray = w.context.data.statements / "банк" / "счёт" / "лишняя.pdf";
        fs::create_directories(stray.parent_path());
        testing::write_file(stray, w.bytes);
        const import::Effects effects = context::import_effects(w.context, testing::write_key());
        Result<store::Connection> db =
            store::schema::open_rw(w.context.data.database, files::real_writer(), testing::write_key());
        ASSERT_TRUE(db) << db.error();

        Result<std::vector<import::StrayTwin>> found =
            import::find_strays_with_twins(*db, w.context.data, w.context.seed);
        ASSERT_TRUE(found) << found.error();
        ASSERT_EQ(found->size(), 1u);
        EXPECT_EQ(found->front().twin, w.inbox_file());
        c.change(stray, w.inbox_file(), *db);
        if (HasFatalFailure()) return;
        const std::string kept = testing::file_bytes(stray);
        ASSERT_TRUE(import::remove_strays(*db, *found, effects));
        EXPECT_EQ(testing::file_bytes(stray), kept);
    }
}

}  // namespace
}  // namespace korvelin
