// What the last whole book kept beside the database answers a start's first overview and
// feed from the month's window only while the database file is as that book read it:
// every write of anyone, a copy put in the file's place, a kept file that is not what
// the program writes, all turn it away, and the answer is then the book's. A write
// between the window's read and the book's is told to the page.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/version.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/first_figures.hpp"
#include "ledger/kept_figures.hpp"
#include "state/app_state.hpp"
#include "store/file_stamp.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/timing.hpp"
#include "view/first_figures.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kSave = "40817810000000022222";
constexpr const char* kCardFolder = "t-bank/karta";
constexpr const char* kSaveFolder = "sber/vklad";
const Day kToday = day::from_ymd(2024, 4, 2);
const json kMonth = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};

class FirstFigures : public ::testing::Test {
protected:
    FirstFigures() {
        ledger_.account(kCardFolder, "Карта", kCard).account(kSaveFolder, "Вклад", kSave);
        ledger_.op(kCard, day::from_ymd(2024, 2, 20), -50000, "Кофейня Ромашка");
        ledger_.op(kCard, day::from_ymd(2024, 2, 22), 7000000, "Зарплата");
        ledger_.op(kCard, day::from_ymd(2024, 3, 1), -100000, "Перевод себе на вклад");
        ledger_.op(kSave, day::from_ymd(2024, 3, 2), 100000, "Перевод себе на вклад зачисление");
        // An own transfer whose second side is nowhere: the overview counts it over the
        // whole history.
        ledger_.op(kCard, day::from_ymd(2024, 2, 5), -30000, "Перевод себе на вклад");
        ledger_.op(kCard, day::from_ymd(2024, 3, 12), -20000, "Перевод себе на вклад");
        ledger_.op(kSave, day::from_ymd(2024, 3, 20), 1500, "Проценты по вкладу");
        // A hand-entered balance the operations do not reach: a warning of the whole history.
        ledger_.snapshot(kCardFolder, day::from_ymd(2024, 2, 1), 100000, "первый");
        ledger_.snapshot(kCardFolder, day::from_ymd(2024, 2, 28), 999900, "не сходится");
        ledger_.flush();
    }

    // The whole book built once more and its figures kept beside the database.
    void keep() {
        state::AppState whole{context_.data.database, context_.opener};
        ASSERT_TRUE(whole.preload_book());
        store::Connection db = testing::must(store::schema::open(context_.data.database));
        const auto figures = testing::must(view::first_figures::work_out(db, *whole.book()));
        ASSERT_TRUE(figures);
        ASSERT_TRUE(ledger::kept_figures::write(context_.writer, context_.data.database, *figures));
    }

    struct Asked {
        std::string answer;
        bool from_window = false;
    };
    // Asked of a program started afresh, as the start's first overview or feed.
    Asked first(const std::string& command, const json& args) {
        state::AppState fresh{context_.data.database, context_.opener};
        commands::App app{.context = context_, .state = fresh, .emit = {}};
        app.first_figures = std::make_shared<commands::FirstFigures>();
        commands::read_kept(app);
        Asked out{testing::must(testing::call_command(app, command, args.dump())), false};
        out.from_window = fresh.book_loads() == 0;
        return out;
    }
    // Asked of a program that builds the whole book.
    std::string whole(const std::string& command, const json& args) {
        state::AppState fresh{context_.data.database, context_.opener};
        const commands::App app{.context = context_, .state = fresh, .emit = {}};
        return testing::must(testing::call_command(app, command, args.dump()));
    }

    // Both first figures: from the window as `window` says, and the whole book's bytes.
    void check(bool window, const std::string& after) {
        const json latest = {{"query", {{"start", "2024-03-01"}, {"end", "2024-03-31"}, {"limit", 8}}}};
        for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{{"overview", kMonth},
                                                                                   {"operations", latest}}) {
            const Asked asked = first(command, args);
            EXPECT_EQ(asked.from_window, window) << after << ": " << command;
            EXPECT_EQ(asked.answer, whole(command, args)) << after << ": " << command;
        }
    }

    // A write of this program's own.
    void own(std::string_view name, const json& args) {
        const Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), kToday);
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(FirstFigures, EveryWriteOfAnyoneTurnsTheKeptFiguresAway) {
    check(false, "nothing kept yet");
    keep();
    // The overview gives the whole history's count of unpaired own transfers from them.
    EXPECT_EQ(json::parse(first("overview", kMonth).answer)["unmatched_total"]["count"], 2);
    check(true, "kept");
    struct Write {
        std::string what;
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"own: a hand-entered balance",
         [&] {
             own("set_snapshot",
                 {{"account", kCardFolder}, {"dayIso", "2024-03-10"}, {"amount", "70000,00"}, {"note", "второй"}});
         }},
        {"own: a counterparty named",
         [&] { own("registry_edit", {{"edit", {{"op", "mark"}, {"label", "Вклад себе"}, {"pattern", "Проценты"}}}}); }},
        {"another's: an operation", [&] {
             ledger_.sql("UPDATE operation SET amount = amount - 1 WHERE description = 'Проценты по вкладу'");
         }},
        {"another's: a rate", [&] { ledger_.sql("INSERT INTO cbr_rate VALUES ('USD', '2024-03-05', '90.1')"); }},
        {"a copy of the file put in its place",
         [&] {
             const fs::path database = context_.data.database;
             const fs::path copy = database.string() + ".copy";
             fs::copy_file(database, copy);
             fs::rename(copy, database);
         }},
    };
    for (const Write& w : writes) {
        w.write();
        if (HasFatalFailure()) return;
        check(false, w.what);
        keep();
        check(true, w.what + ", kept again");
    }
}

TEST_F(FirstFigures, AKeptFileNotAsWrittenIsNotRead) {
    keep();
    const fs::path kept = ledger::kept_figures::path_for(context_.data.database);
    std::string text;
    {
        std::ifstream in(kept, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(ledger::kept_figures::from_text(text));
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string changed = text;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) changed.replace(at, from.size(), to);
        return changed;
    };
    const std::vector<std::pair<std::string, std::string>> spoiled = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() - 1)},
        {"another head", replaced("figures 1", "figures 2")},
        {"another version's", replaced(std::string("figures ") + kVersion, "figures 1.22.1")},
        {"a day in another form", replaced("first\t2024-02-05", "first\t2024-2-05")},
        {"a count with a sign", replaced("unpaired\t2", "unpaired\t+2")},
        {"a count past its kind", replaced("unpaired\t2", "unpaired\t99999999999999999999")},
        {"a stamp twice", replaced("first\t", std::string(text.substr(text.find("stamp"), text.find('\n', text.find("stamp")) - text.find("stamp") + 1)) + "first\t")},
        {"an unknown line", text + "extra\t1\n"},
        {"a field too many", replaced("unpaired\t2", "unpaired\t2\t3")},
        {"accounts out of order", text + "account\ta\n"},
        {"a pair of an account not named", text + "pair\tnobody\t1\t2024-02-01\t2024-02-28\t1.00\t2.00\n"},
        {"an amount in another form", replaced("\t9999.00", "\t9999,00")},
    };
    for (const auto& [what, spoilt] : spoiled) {
        EXPECT_FALSE(ledger::kept_figures::from_text(spoilt)) << what;
        {
            std::ofstream out(kept, std::ios::binary | std::ios::trunc);
            out << spoilt;
        }
        check(false, what);
    }
    // Past the bound, and a link in the file's place, are not read.
    {
        std::ofstream out(kept, std::ios::binary | std::ios::trunc);
        out << text << std::string(ledger::kept_figures::kMostBytes, '\n');
    }
    check(false, "past the bound");
    fs::remove(kept);
    const fs::path elsewhere = data_.path() / "elsewhere";
    {
        std::ofstream out(elsewhere, std::ios::binary);
        out << text;
    }
    fs::create_symlink(elsewhere, kept);
    check(false, "a link");
    fs::remove(kept);
    keep();
    check(true, "kept again");
    // Written readable by the owner alone.
    struct stat status {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST_F(FirstFigures, AWriteBetweenTheWindowAndTheBookIsTold) {
    keep();
    std::atomic<int> told{0};
    state::AppState fresh{context_.data.database, context_.opener};
    commands::App app{.context = context_,
                      .state = fresh,
                      .emit = [&](std::string_view event, std::string_view) {
                          if (event == "books-changed") ++told;
                      }};
    app.first_figures = std::make_shared<commands::FirstFigures>();
    commands::read_kept(app);
    fresh.on_book_kept([app](const std::shared_ptr<const ledger::Book>& book) { commands::book_kept(app, book); });
    const std::string window = testing::must(testing::call_command(app, "overview", kMonth.dump()));
    ASSERT_EQ(fresh.book_loads(), 0);
    ledger_.sql("UPDATE operation SET amount = amount - 100 WHERE description = 'Проценты по вкладу'");
    ASSERT_TRUE(fresh.preload_book());
    const auto waited = std::chrono::steady_clock::now();
    while (told.load() == 0 && std::chrono::steady_clock::now() - waited < testing::kHangGuard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(told.load(), 1);
    const std::string after = testing::must(testing::call_command(app, "overview", kMonth.dump()));
    EXPECT_NE(after, window);
    EXPECT_EQ(after, whole("overview", kMonth));
}

// A program started on a kept file, the start's book kept through the figures' own hook:
// what the page was told.
struct Started {
    std::atomic<int> told{0};
    state::AppState state;
    commands::App app;

    explicit Started(const context::Context& ctx)
        : state{ctx.data.database, ctx.opener},
          app{.context = ctx, .state = state, .emit = [this](std::string_view event, std::string_view) {
                  if (event == "books-changed") ++told;
              }} {
        app.first_figures = std::make_shared<commands::FirstFigures>();
        commands::read_kept(app);
        state.on_book_kept([app = app](const std::shared_ptr<const ledger::Book>& book) { commands::book_kept(app, book); });
    }

    // Waits until the page was told at least `times` times or the guard passed.
    void wait_told(int times) {
        const auto waited = std::chrono::steady_clock::now();
        while (told.load() < times && std::chrono::steady_clock::now() - waited < testing::kHangGuard)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

// The kept file's own text with `from` put as `to`.
void forge(const fs::path& kept, std::string_view from, std::string_view to) {
    std::string text;
    {
        std::ifstream in(kept, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream out(kept, std::ios::binary | std::ios::trunc);
    out << text;
}

std::int64_t unpaired_of(const std::string& overview) {
    return json::parse(overview)["unmatched_total"]["count"].get<std::int64_t>();
}

// A kept file whose figures are not its database's, under the database's true stamp: the
// start answers from it until its book is built, which corrects the file and tells the
// page once; the page's next overview, and the next start's first, are true.
TEST_F(FirstFigures, AForgedCountUnderTheTrueStampIsCorrectedByTheFirstBook) {
    keep();
    const fs::path kept = ledger::kept_figures::path_for(context_.data.database);
    forge(kept, "unpaired\t2", "unpaired\t777");
    if (HasFatalFailure()) return;
    {
        Started started(context_);
        EXPECT_EQ(unpaired_of(testing::must(testing::call_command(started.app, "overview", kMonth.dump()))), 777);
        ASSERT_EQ(started.state.book_loads(), 0);
        ASSERT_TRUE(started.state.preload_book());
        started.wait_told(1);
        EXPECT_EQ(started.told.load(), 1);
        const std::string after = testing::must(testing::call_command(started.app, "overview", kMonth.dump()));
        EXPECT_EQ(unpaired_of(after), 2);
        EXPECT_EQ(after, whole("overview", kMonth));
    }
    const Asked next = first("overview", kMonth);
    EXPECT_TRUE(next.from_window);
    EXPECT_EQ(unpaired_of(next.answer), 2);
    EXPECT_EQ(next.answer, whole("overview", kMonth));
}

// The database put back in place, its bytes, size, change counter and modification time
// as they were: only its time of status change tells, and the figures kept are not used.
TEST_F(FirstFigures, ADatabaseRestoredInPlaceIsNotTheOneKept) {
    keep();
    const fs::path database = context_.data.database;
    forge(ledger::kept_figures::path_for(database), "unpaired\t2", "unpaired\t777");
    if (HasFatalFailure()) return;
    struct stat was {};
    ASSERT_EQ(::stat(database.c_str(), &was), 0);
    // The kernel's clock past the file's last change, so that a change now is seen as one.
    const fs::path probe = data_.path() / "probe";
    for (const auto waited = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - waited < testing::kHangGuard;) {
        testing::write_file(probe, "tick");
        struct stat now {};
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        if (now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec) break;
    }
    const std::string bytes = testing::file_bytes(database);
    {
        std::ofstream out(database, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, database.c_str(), times, 0), 0);
    struct stat restored {};
    ASSERT_EQ(::stat(database.c_str(), &restored), 0);
    ASSERT_EQ(restored.st_ino, was.st_ino);
    ASSERT_EQ(restored.st_size, was.st_size);
    ASSERT_EQ(restored.st_mtim.tv_nsec, was.st_mtim.tv_nsec);

    const Asked asked = first("overview", kMonth);
    EXPECT_FALSE(asked.from_window);
    EXPECT_EQ(unpaired_of(asked.answer), 2);
}

// The start's preload waits behind the first overview from the window. Once that answer
// is given, the whole book's build is under way already, though the preload's thread
// has not woken yet (here it is held back): a whole-span history right behind the answer
// waits for that build rather than reading the database beside it.
TEST_F(FirstFigures, RightBehindTheFirstOverviewTheStartsBuildIsUnderWay) {
    keep();
    Started started(context_);
    ASSERT_TRUE(commands::holds_preload(started.app));
    commands::FirstFigures& first = *started.app.first_figures;
    std::mutex woke_mutex;
    std::condition_variable woke;
    bool wake = false;
    std::atomic<bool> built{false};
    std::thread preload([&] {
        std::optional<state::MarkedBuild> marked = commands::wait_for_first_overview(started.app);
        {
            std::unique_lock lock(woke_mutex);
            woke.wait(lock, [&] { return wake; });
        }
        built = static_cast<bool>(marked ? started.state.preload_marked(std::move(*marked)) : started.state.preload_book());
    });
    const auto waited = std::chrono::steady_clock::now();
    for (bool waiting = false; !waiting && std::chrono::steady_clock::now() - waited < testing::kHangGuard;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(first.mutex);
        waiting = first.preload_waits;
    }

    const std::string overview = testing::must(testing::call_command(started.app, "overview", kMonth.dump()));
    EXPECT_EQ(started.state.book_loads(), 0);
    EXPECT_TRUE(started.state.preloading());
    std::thread history_call([&] {
        const json span = {{"account", kCardFolder}, {"from", "2024-02-01"}, {"to", "2024-03-31"}};
        const std::string history = testing::must(testing::call_command(started.app, "history", span.dump()));
        EXPECT_EQ(started.state.book_loads(), 1) << "the history read the database itself";
        EXPECT_EQ(history, whole("history", span));
    });
    {
        std::lock_guard lock(woke_mutex);
        wake = true;
    }
    woke.notify_all();
    preload.join();
    history_call.join();
    EXPECT_TRUE(built.load());
    EXPECT_EQ(overview, whole("overview", kMonth));
}

// The kept figures go through the context's writer, the seam a full disk is made with:
// refused there, no file is kept.
TEST_F(FirstFigures, TheKeptFiguresAreWrittenThroughTheContextsWriter) {
    const fs::path kept = ledger::kept_figures::path_for(context_.data.database);
    std::atomic<int> asked{0};
    const files::Writer real = files::real_writer();
    context_.writer.replace = [&asked, real, kept](const fs::path& path, std::span<const std::byte> bytes) -> Status {
        if (path != kept) return real.replace(path, bytes);
        ++asked;
        return Error{"No space left on device", ENOSPC};
    };
    Started started(context_);
    ASSERT_TRUE(started.state.preload_book());
    const auto waited = std::chrono::steady_clock::now();
    while (asked.load() == 0 && std::chrono::steady_clock::now() - waited < testing::kHangGuard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace korvelin
