// The cached book: built once and reused, emptied by writes, and closed for good once a
// command failed inside its lock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "held_book.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

class AppState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key()));
    }

    // A reading command's use of the book: it checks the connection is a live one.
    Result<int> read(state::AppState& state) {
        return state.with_book([](store::Connection& db, const ledger::Book&) -> Result<int> {
            KRV_CHECK(db.exec("SELECT 1"));
            return 7;
        });
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
};

TEST_F(AppState, BuildsTheBookOnceAndReusesIt) {
    EXPECT_FALSE(state_.cached());
    ASSERT_EQ(*read(state_), 7);
    ASSERT_EQ(*read(state_), 7);
    EXPECT_EQ(state_.book_loads(), 1);
    EXPECT_TRUE(state_.cached());

    state::OwnWriteGuard(state_).changed();
    EXPECT_FALSE(state_.cached());
    ASSERT_EQ(*read(state_), 7);
    EXPECT_EQ(state_.book_loads(), 2);
}

TEST_F(AppState, ClosureFailureIsTheAnswerAndTheBookStays) {
    Result<int> failed = state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> {
        return fail("не дата \"2024-13-01\"");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "не дата \"2024-13-01\"");
    EXPECT_TRUE(state_.cached());
    ASSERT_TRUE(read(state_));
    EXPECT_EQ(state_.book_loads(), 1);
}

TEST(AppStateNoDatabase, FailsWithTheOpenErrorAndLeavesTheCacheEmpty) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    Result<int> answer = state.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 1; });
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("база не создана")) << answer.error();
    EXPECT_FALSE(state.cached());
    EXPECT_EQ(state.book_loads(), 0);
    EXPECT_FALSE(state.broken());
}

TEST_F(AppState, AThrowInsideTheLockBreaksItForGood) {
    ASSERT_TRUE(read(state_));
    EXPECT_THROW(state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> {
        throw std::runtime_error("сбой внутри");
    }),
                 std::runtime_error);
    EXPECT_TRUE(state_.broken());
    for (int i = 0; i < 2; ++i) {
        Result<int> answer = read(state_);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "книга операций недоступна");
    }
    // A write after that changes nothing in the broken cache.
    state::OwnWriteGuard(state_).changed();
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);
}

TEST_F(AppState, ThreadsReadAndDropTogether) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (t % 4 == 0 && i % 5 == 0) state::OwnWriteGuard(state_).changed();
                if (!read(state_)) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Two drops by each of two threads allow at most one build after each, plus the first.
    EXPECT_LE(state_.book_loads(), 1 + 2 * 4);
    EXPECT_GE(state_.book_loads(), 1);
}

// The book a command beside the others may keep what it read with: only the cached one
// that stands for the database now; one another command holds is waited for.
TEST_F(AppState, TheCurrentBookIsTheCachedOneWhileNothingWroteSince) {
    EXPECT_EQ(state_.current_book(), nullptr);
    ASSERT_TRUE(read(state_));
    const std::shared_ptr<const ledger::Book> book = state_.current_book();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book, state_.book());
    // Held by a reading command on another thread: its book is given once it is let go,
    // not null (which sent the caller to the database).
    testing::HeldBook held(state_);
    std::future<std::shared_ptr<const ledger::Book>> asked =
        std::async(std::launch::async, [&] { return state_.current_book(); });
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    held.let_go();
    EXPECT_EQ(asked.get(), book);
    // Another connection's write: the cached book no longer stands for the database.
    {
        store::Connection other =
            testing::must(store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key()));
        ASSERT_TRUE(other.exec("INSERT INTO party(label) VALUES ('Другая программа')"));
    }
    EXPECT_EQ(state_.current_book(), nullptr);
    EXPECT_EQ(state_.book_loads(), 1);
    ASSERT_TRUE(read(state_));
    EXPECT_NE(state_.current_book(), nullptr);
    state::OwnWriteGuard(state_).changed();
    EXPECT_EQ(state_.current_book(), nullptr);
}

// The cache as the commands use it: reading commands share one book, a write that
// succeeded empties it, a refused one does not.
class AppStateCommands : public ::testing::Test {
protected:
    AppStateCommands() {
        ledger_.account("t-bank/karta", "Карта", "40817810000000012345");
        ledger_.op("40817810000000012345", day::from_ymd(2024, 3, 1), -50000, "Кофейня");
        ledger_.card("1234", "Я");
        ledger_.flush();
    }

    Result<std::string> call(std::string_view name, const nlohmann::json& args) {
        return testing::call_command(app_, name, args.dump());
    }
    // The account name the feed shows for the one operation.
    std::string feed_account_name() {
        const nlohmann::json query = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};
        Result<std::string> page = call("operations", {{"query", query}});
        EXPECT_TRUE(page) << page.error();
        return page ? nlohmann::json::parse(*page)["items"][0]["account_name"].get<std::string>() : "";
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(AppStateCommands, WritesEmptyTheCacheAndTheNextReadSeesThem) {
    EXPECT_EQ(feed_account_name(), "Карта");
    EXPECT_EQ(feed_account_name(), "Карта");
    EXPECT_EQ(state_.book_loads(), 1);

    ASSERT_TRUE(call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-01"}, {"amount", "10"}, {"note", ""}}));
    EXPECT_FALSE(state_.cached());
    EXPECT_EQ(feed_account_name(), "Карта");
    EXPECT_EQ(state_.book_loads(), 2);

    ASSERT_TRUE(call("registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", "t-bank/karta"}, {"name", "Основная"}}}}));
    EXPECT_EQ(feed_account_name(), "Основная");
    EXPECT_EQ(state_.book_loads(), 3);
}

TEST_F(AppStateCommands, RefusedWritesKeepTheBook) {
    EXPECT_EQ(feed_account_name(), "Карта");
    Result<std::string> missing = call("delete_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-02"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "нет остатка t-bank/karta на 2024-03-02");
    Result<std::string> contract = call("registry_edit", {{"edit", {{"op", "add_contract"}, {"bank", "t-bank"},
                                                                    {"number", "1"}, {"folder", nullptr}, {"name", "x"}}}});
    ASSERT_FALSE(contract);
    EXPECT_EQ(contract.error(), "договор добавляется только из выписки");
    Result<std::string> rename = call("registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", "нет/такого"}, {"name", "Новое"}}}});
    ASSERT_FALSE(rename);
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);
}

// The overview: a second one reuses the book, a balance written in between makes the
// next one rebuild it, and a wrong day fails once the book is built.
TEST_F(AppStateCommands, OverviewReusesRebuildsAndReadsItsDaysLast) {
    const nlohmann::json march = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};
    ASSERT_TRUE(call("overview", march));
    ASSERT_TRUE(call("overview", march));
    EXPECT_EQ(state_.book_loads(), 1);
    ASSERT_TRUE(call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-01"}, {"amount", "10"}, {"note", ""}}));
    ASSERT_TRUE(call("overview", march));
    EXPECT_EQ(state_.book_loads(), 2);

    state::OwnWriteGuard(state_).changed();
    for (const auto& [start, end, bad] : {std::tuple{"2024-13-01", "2024-03-31", "2024-13-01"},
                                          std::tuple{"2024-03-01", "31.03.2024", "31.03.2024"}}) {
        Result<std::string> wrong = call("overview", {{"start", start}, {"end", end}});
        ASSERT_FALSE(wrong);
        EXPECT_TRUE(wrong.error().starts_with(std::string("не дата ") + bad + ": ")) << wrong.error();
    }
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 3);
}

// Archiving asks the book for the account's balance first; un-archiving does not.
TEST_F(AppStateCommands, RegistryEditArchivesOnlyAnEmptyAccount) {
    ASSERT_TRUE(call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-01"}, {"amount", "1 234,5"}, {"note", ""}}));
    const auto archive = [&](bool archived) {
        return call("registry_edit", {{"edit", {{"op", "set_archived"}, {"folder", "t-bank/karta"}, {"archived", archived}}}});
    };
    const auto archived = [&] {
        return testing::query_int(ledger_.db(), "SELECT archived FROM account WHERE folder = 't-bank/karta'");
    };
    Result<std::string> refused = archive(true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Карта: на счёте 1234.50 RUB — в архив можно только пустой счёт");
    EXPECT_EQ(archived(), 0);
    // The check built the book; the refusal keeps it.
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);

    testing::exec_sql(ledger_.db(), "UPDATE account SET archived = 1 WHERE folder = 't-bank/karta'");
    Result<std::string> back = archive(false);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, "null");
    EXPECT_EQ(archived(), 0);
    EXPECT_FALSE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);

    ASSERT_TRUE(call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-03-02"}, {"amount", "0"}, {"note", ""}}));
    Result<std::string> emptied = archive(true);
    ASSERT_TRUE(emptied) << emptied.error();
    EXPECT_EQ(archived(), 1);
}

// The inverse the command answers, sent back through the command, undoes the edit.
TEST_F(AppStateCommands, TheInverseUndoesTheEdit) {
    Result<std::string> inverse = call("registry_edit", {{"edit", {{"op", "delete_card"}, {"tail", "1234"}}}});
    ASSERT_TRUE(inverse) << inverse.error();
    EXPECT_EQ(nlohmann::json::parse(*inverse), (nlohmann::json{{"op", "set_card"}, {"tail", "1234"}, {"holder", "Я"}}));
    EXPECT_EQ(testing::query_int(ledger_.db(), "SELECT COUNT(*) FROM card"), 0);
    Result<std::string> again = testing::call_command(app_, "registry_edit", R"({"edit":)" + *inverse + "}");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, "null");
    EXPECT_EQ(testing::query_text(ledger_.db(), "SELECT holder FROM card WHERE tail = '1234'"), "Я");
}

}  // namespace
}  // namespace korvelin
