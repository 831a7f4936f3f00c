// The book built ahead of any command: a reading command waits for that build instead of
// starting another, a write that lands during the build makes it build again, and new
// rates stored by the start-up refresh leave a fresh book behind.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/overview_ahead.hpp"
#include "held_book.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "refresh_at_start.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/fake_cbr.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;

const std::string kUsd = "R01235";

// Polls a state another thread changes; the limit only guards against hanging.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// The real build, held after it read the database until the test lets it go: a slow
// build on a large world, as the commands and writes around it meet it.
struct HeldBuild {
    std::mutex mutex;
    std::condition_variable changed;
    int read = 0;  // builds that have read the database
    bool released = false;

    state::BookLoader loader() {
        return [this](store::Connection& db) {
            auto book = state::load_book(db);
            std::unique_lock lock(mutex);
            ++read;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            return book;
        };
    }
    bool wait_read(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return read >= count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int reads() {
        std::lock_guard lock(mutex);
        return read;
    }
};

class BookPreload : public ::testing::Test {
protected:
    BookPreload() {
        app_.context.today = day::from_ymd(2024, 6, 20);
        ledger_.account("t-bank/usd", "Карта", "40817840000000012345", "USD");
        ledger_.op("40817840000000012345", day::from_ymd(2024, 6, 1), -50000, "Кофейня");
        ledger_.flush();
    }

    // The account name and the count of operations the cached book holds.
    std::string book_view() {
        Result<std::string> seen = state_.with_book([](store::Connection&, const ledger::Book& book) -> Result<std::string> {
            return book.account_names.at("t-bank/usd") + " " + std::to_string(book.ops.size()) + " " +
                   std::to_string(book.rates.contains("USD") ? book.rates.at("USD").size() : 0);
        });
        EXPECT_TRUE(seen) << seen.error();
        return seen ? *seen : "";
    }

    void rename(const std::string& name) {
        Result<std::string> renamed = testing::call_command(
            app_, "registry_edit",
            nlohmann::json{{"edit", {{"op", "rename_account"}, {"folder", "t-bank/usd"}, {"name", name}}}}.dump());
        ASSERT_TRUE(renamed) << renamed.error();
    }

    void serve_rates() {
        fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,1500"}}));
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    testing::FakeCbr fake_;
    HeldBuild held_;
    state::AppState state_{context_.data.database, held_.loader(), context_.opener};
    std::vector<std::string> events_;  // from the test's thread only
    // The end of a write of new rates on a connection of the test's own, kept open for
    // the build it marks; nobody writes beside it unless the test does.
    std::optional<state::MarkedBuild> rates_written() {
        if (!writer_) {
            Result<store::Connection> db =
                context_.opener.write(context_.data.database, context_.writer, testing::write_key());
            EXPECT_TRUE(db) << db.error();
            if (!db) return std::nullopt;
            writer_.emplace(std::move(db).value());
        }
        state::OwnWriteGuard write(state_);
        EXPECT_TRUE(write.writes_on(*writer_));
        return write.rates_changed();
    }
    std::optional<store::Connection> writer_;
    commands::App app_{.context = context_, .state = state_,
                       .emit = [this](std::string_view name, std::string_view) { events_.emplace_back(name); }};
};

TEST_F(BookPreload, TheFirstCommandWaitsForTheRunningBuildInsteadOfStartingAnother) {
    std::thread preload([&] { EXPECT_TRUE(state_.preload_book()); });
    ASSERT_TRUE(held_.wait_read(1));
    EXPECT_TRUE(state_.preloading());
    // A second preload meanwhile starts nothing.
    EXPECT_TRUE(state_.preload_book());

    std::string seen;
    std::thread command([&] { seen = book_view(); });
    ASSERT_TRUE(wait_until([&] { return state_.waiting_for_preload() == 1; }));
    held_.release();
    command.join();
    preload.join();

    EXPECT_EQ(seen, "Карта 1 0");
    EXPECT_EQ(held_.reads(), 1);
    EXPECT_EQ(state_.book_loads(), 1);
    EXPECT_FALSE(state_.preloading());
    // With the book cached a preload builds nothing.
    EXPECT_TRUE(state_.preload_book());
    EXPECT_EQ(state_.book_loads(), 1);
}

// A balance history asked while the start builds the book waits for that book and answers
// from it, rather than reading the whole history from the database beside the build: the
// database is read once, by the build.
TEST_F(BookPreload, AHistoryAskedDuringTheStartsBuildWaitsForThatBook) {
    std::thread preload([&] { EXPECT_TRUE(state_.preload_book()); });
    ASSERT_TRUE(held_.wait_read(1));
    const std::string args =
        nlohmann::json{{"account", "t-bank/usd"}, {"from", "2024-06-01"}, {"to", "2024-06-20"}}.dump();
    Result<std::string> during = fail("");
    std::thread command([&] { during = testing::call_command(app_, "history", args); });
    const bool waited = wait_until([&] { return state_.waiting_for_preload() == 1; });
    held_.release();
    command.join();
    preload.join();
    EXPECT_TRUE(waited) << "answered beside the build";
    ASSERT_TRUE(during) << during.error();
    EXPECT_EQ(held_.reads(), 1);
    EXPECT_EQ(state_.book_loads(), 1);
    const Result<std::string> settled = testing::call_command(app_, "history", args);
    ASSERT_TRUE(settled) << settled.error();
    EXPECT_EQ(*during, *settled);
}

// A feed over the whole book classifies the book before it takes the book's lock: while
// another command holds it, the classification is already made, and the feed then answers
// from that book as once settled.
TEST_F(BookPreload, AFeedOfTheWholeBookClassifiesItWhileAnotherCommandHoldsTheBook) {
    held_.release();
    ASSERT_EQ(book_view(), "Карта 1 0");
    const std::shared_ptr<const ledger::Book> book = state_.book();
    ASSERT_NE(book, nullptr);
    const std::string args =
        nlohmann::json{{"query", {{"start", "2024-01-01"}, {"end", "2024-06-20"}, {"account", "t-bank/usd"}}}}.dump();
    Result<std::string> held_answer = fail("");
    {
        testing::HeldBook held(state_);
        std::thread command([&] { held_answer = testing::call_command(app_, "operations", args); });
        const bool classified = wait_until([&] { return book->memo.classified_if_built() != nullptr; });
        held.let_go();
        command.join();
        EXPECT_TRUE(classified) << "classified only under the lock";
    }
    ASSERT_TRUE(held_answer) << held_answer.error();
    const Result<std::string> settled = testing::call_command(app_, "operations", args);
    ASSERT_TRUE(settled) << settled.error();
    EXPECT_EQ(*held_answer, *settled);
    EXPECT_EQ(state_.book_loads(), 1);
}

// The write lands after the build read the database and empties the cache before the
// build is kept: the build is dropped and made again at once, so the cached book is never
// older than the last write.
TEST_F(BookPreload, AWriteDuringTheBuildMakesItBuildAgain) {
    std::thread preload([&] { EXPECT_TRUE(state_.preload_book()); });
    ASSERT_TRUE(held_.wait_read(1));
    rename("Основная");
    held_.release();
    preload.join();

    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(held_.reads(), 2);
    EXPECT_EQ(book_view(), "Основная 1 0");
    EXPECT_EQ(state_.book_loads(), 2);
}

// New rates stored by the start-up refresh: the book is built again on the refresh's
// thread before it returns, with the rates in it.
TEST_F(BookPreload, RefreshThatStoresRatesBuildsTheBookAgainAtOnce) {
    held_.release();
    ASSERT_TRUE(state_.preload_book());
    EXPECT_EQ(book_view(), "Карта 1 0");
    serve_rates();

    EXPECT_EQ(testing::captured_output([&](std::FILE* out) { main::refresh_and_reload(app_, fake_.site(), out); }), "");
    EXPECT_EQ(events_, std::vector<std::string>{"books-changed"});
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 2);
    // Only the rates were written: the cached book with its rates read again.
    EXPECT_EQ(held_.reads(), 1);
    EXPECT_EQ(book_view(), "Карта 1 2");
    EXPECT_EQ(state_.book_loads(), 2);

    // Nothing new: the book stays as it is.
    EXPECT_EQ(testing::captured_output([&](std::FILE* out) { main::refresh_and_reload(app_, fake_.site(), out); }), "");
    EXPECT_EQ(events_.size(), 1u);
    EXPECT_EQ(state_.book_loads(), 2);
}

// The rates are stored while the start's build is under way, after it read the
// database: the refresh's own build is not started twice, and the start's build is made
// again with the rates.
TEST_F(BookPreload, RatesStoredDuringTheStartsBuildLeaveAFreshBook) {
    serve_rates();
    std::thread preload([&] { EXPECT_TRUE(state_.preload_book()); });
    ASSERT_TRUE(held_.wait_read(1));
    EXPECT_EQ(testing::captured_output([&](std::FILE* out) { main::refresh_and_reload(app_, fake_.site(), out); }), "");
    EXPECT_EQ(events_, std::vector<std::string>{"books-changed"});
    held_.release();
    preload.join();

    EXPECT_EQ(held_.reads(), 2);
    EXPECT_EQ(book_view(), "Карта 1 2");
    EXPECT_EQ(state_.book_loads(), 2);
}

// The rates are stored after the start's build was cached, though it was not yet when
// the refresh began: that book is built again with the rates read again, and a reading
// command that comes meanwhile waits for this build instead of loading the whole book.
TEST_F(BookPreload, RatesWrittenOverACachedBookReadOnlyTheRatesAgain) {
    held_.release();
    state::AppState elsewhere{context_.data.database, context_.opener};
    const commands::App stores{.context = app_.context, .state = elsewhere, .emit = {}};
    serve_rates();
    ASSERT_TRUE(main::refresh_rates_at_start(stores, fake_.site(), stderr));

    EXPECT_FALSE(rates_written())
        << "no book cached: nothing to build from";
    ASSERT_TRUE(state_.preload_book());
    std::optional<state::MarkedBuild> marked = rates_written();
    ASSERT_TRUE(marked);
    EXPECT_FALSE(state_.cached());
    EXPECT_TRUE(state_.preloading());

    std::string seen;
    std::thread reader([&] { seen = book_view(); });
    ASSERT_TRUE(wait_until([&] { return state_.waiting_for_preload() == 1; }));
    ASSERT_TRUE(state_.preload_marked(std::move(*marked)));
    reader.join();
    EXPECT_EQ(seen, "Карта 1 2");
    EXPECT_EQ(held_.reads(), 1);
    EXPECT_EQ(state_.book_loads(), 2);
}

// The overview of the month so far is worked out with the book at start and handed to
// the first overview command only, the same answer it would have made; a write or
// another period passes it by.
TEST_F(BookPreload, TheFirstOverviewIsWorkedOutAheadAndHandedOnce) {
    held_.release();
    app_.overview_ahead = std::make_shared<commands::OverviewAhead>();
    const std::string month = R"({"start":"2024-06-01","end":"2024-06-20"})";
    const auto kept = [&] {
        commands::OverviewAhead& slot = *app_.overview_ahead;
        std::lock_guard lock(slot.mutex);
        return slot.answer.has_value() && slot.book != nullptr;
    };
    const auto overview = [&](const std::string& period) {
        Result<std::string> answer = testing::call_command(app_, "overview", period);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : "";
    };
    ASSERT_TRUE(state_.preload_book());
    EXPECT_FALSE(kept());
    commands::make_overview_ahead(app_);
    ASSERT_TRUE(kept());
    const std::string ahead = overview(month);
    EXPECT_FALSE(kept());
    EXPECT_EQ(overview(month), ahead);

    commands::make_overview_ahead(app_);
    ASSERT_TRUE(kept());
    EXPECT_NE(overview(R"({"start":"2024-05-01","end":"2024-05-31"})"), ahead);
    EXPECT_FALSE(kept());
    EXPECT_EQ(overview(month), ahead);

    commands::make_overview_ahead(app_);
    ASSERT_TRUE(kept());
    rename("Основная");
    const std::string renamed = overview(month);
    EXPECT_FALSE(kept());
    EXPECT_NE(renamed, ahead);
    EXPECT_NE(renamed.find("Основная"), std::string::npos);
}

// The page's first overview may come while the start's book is still being built, before
// the start begins its own: the command works it out, and the start then leaves that
// book's overview alone rather than working out the same figures a second time.
TEST_F(BookPreload, AnOverviewAskedBeforeTheStartsOneBeganIsNotWorkedOutAgain) {
    held_.release();
    app_.overview_ahead = std::make_shared<commands::OverviewAhead>();
    ASSERT_TRUE(state_.preload_book());
    Result<std::string> answer =
        testing::call_command(app_, "overview", R"({"start":"2024-06-01","end":"2024-06-20"})");
    ASSERT_TRUE(answer) << answer.error();
    commands::make_overview_ahead(app_);
    {
        commands::OverviewAhead& slot = *app_.overview_ahead;
        std::lock_guard lock(slot.mutex);
        EXPECT_EQ(slot.round, 0u);
        EXPECT_FALSE(slot.answer.has_value());
        EXPECT_EQ(slot.book, nullptr);
    }
    // A book built again (here after a write of this program) has its own made ahead.
    rename("Основная");
    ASSERT_TRUE(state_.preload_book());
    commands::make_overview_ahead(app_);
    commands::OverviewAhead& slot = *app_.overview_ahead;
    std::lock_guard lock(slot.mutex);
    EXPECT_TRUE(slot.answer.has_value());
}

// The overview worked out ahead is handed without waiting for a command that holds the
// book meanwhile, as the page's latest operations, asked beside it, may.
TEST_F(BookPreload, TheOverviewAheadIsHandedWhileAnotherCommandHoldsTheBook) {
    held_.release();
    app_.overview_ahead = std::make_shared<commands::OverviewAhead>();
    ASSERT_TRUE(state_.preload_book());
    commands::make_overview_ahead(app_);
    std::promise<void> holding;
    std::promise<void> let_go;
    std::shared_future<void> let_go_seen = let_go.get_future().share();
    std::thread holder([&] {
        (void)state_.with_book([&](store::Connection&, const ledger::Book&) -> Result<int> {
            holding.set_value();
            let_go_seen.wait();
            return 0;
        });
    });
    holding.get_future().wait();
    std::future<Result<std::string>> answer = std::async(std::launch::async, [&] {
        return testing::call_command(app_, "overview", R"({"start":"2024-06-01","end":"2024-06-20"})");
    });
    const bool answered_meanwhile = answer.wait_for(30s) == std::future_status::ready;
    let_go.set_value();
    holder.join();
    EXPECT_TRUE(answered_meanwhile);
    const Result<std::string> overview = answer.get();
    ASSERT_TRUE(overview) << overview.error();
    EXPECT_NE(overview->find("Карта"), std::string::npos);
}

// A book made from the one cached stands only while no other write came: one more write
// since, and the whole load builds it.
TEST_F(BookPreload, ABookMadeFromTheCachedOneServesOnlyWhileNoOtherWriteCame) {
    held_.release();
    ASSERT_TRUE(state_.preload_book());
    for (const bool other_write : {false, true}) {
        SCOPED_TRACE(other_write);
        ASSERT_TRUE(state_.cached());
        const int reads = held_.reads();
        std::optional<state::MarkedBuild> marked = rates_written();
        ASSERT_TRUE(marked);
        if (other_write) rename("Основная");
        ASSERT_TRUE(state_.preload_marked(std::move(*marked)));
        EXPECT_EQ(held_.reads(), reads + (other_write ? 1 : 0));
        EXPECT_EQ(book_view(), other_write ? "Основная 1 0" : "Карта 1 0");
    }
}

// The program's hook: the refresh and the new build on a thread of their own.
TEST_F(BookPreload, SetupAndReloadBuildsTheBookOnItsThread) {
    held_.release();
    ASSERT_TRUE(state_.preload_book());
    serve_rates();
    commands::App app{.context = app_.context, .state = state_, .emit = {}};
    main::setup_and_reload(app, fake_.site());
    ASSERT_TRUE(wait_until([&] { return state_.book_loads() == 2 && state_.cached(); }));
    EXPECT_EQ(book_view(), "Карта 1 2");
    EXPECT_EQ(state_.book_loads(), 2);
    // The thread works on the new book after keeping it: the state must outlive that.
    ASSERT_TRUE(wait_until([&] { return state_.books_warmed() == 1; }));
}

// The program's hook started while the start's build is under way: the refresh waits for
// that build, so its new rates are read into that book instead of the whole book loaded
// again.
TEST_F(BookPreload, SetupAndReloadWaitsForTheStartsBuild) {
    serve_rates();
    std::thread preload([&] { EXPECT_TRUE(state_.preload_book()); });
    ASSERT_TRUE(held_.wait_read(1));
    commands::App app{.context = app_.context, .state = state_, .emit = {}};
    main::setup_and_reload(app, fake_.site());
    ASSERT_TRUE(wait_until([&] { return state_.waiting_for_preload() == 1; }));
    EXPECT_TRUE(fake_.hits().empty());
    held_.release();
    preload.join();
    ASSERT_TRUE(wait_until([&] { return state_.book_loads() == 2 && state_.cached(); }));
    EXPECT_EQ(held_.reads(), 1);
    EXPECT_EQ(book_view(), "Карта 1 2");
    ASSERT_TRUE(wait_until([&] { return state_.books_warmed() == 1; }));
}

// A build that fails or throws leaves the cache empty and open: the next reading command
// builds it itself and meets the failure, if any, as its answer.
TEST(BookPreloadFailure, LeavesTheCacheEmptyForTheNextCommand) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState missing{ctx.data.database, ctx.opener};
    Status no_database = missing.preload_book();
    ASSERT_FALSE(no_database);
    EXPECT_TRUE(no_database.error().starts_with("база не создана")) << no_database.error();
    EXPECT_FALSE(missing.cached());
    EXPECT_FALSE(missing.preloading());

    ASSERT_TRUE(store::schema::open_rw(ctx.data.database, files::real_writer(), testing::write_key()));
    bool thrown = false;
    state::AppState throwing(ctx.data.database, [&](store::Connection& db) -> Result<std::shared_ptr<const ledger::Book>> {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("нет памяти");
        }
        return state::load_book(db);
    }, ctx.opener);
    Status threw = throwing.preload_book();
    ASSERT_FALSE(threw);
    EXPECT_EQ(threw.error(), "внутренняя ошибка: нет памяти");
    EXPECT_FALSE(throwing.cached());
    EXPECT_FALSE(throwing.broken());
    Result<int> read = throwing.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 1; });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(throwing.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
