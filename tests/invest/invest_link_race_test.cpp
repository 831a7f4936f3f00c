// Two programs post the same broker account at once: the second must not decide from
// what it read before the first wrote. The race is made certain: the first connection
// is held after reading the link, before writing it, until the second has read it too
// or waits for the write lock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "invest/posting.hpp"
#include "store/invest.hpp"
#include "store/schema.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::query_int;
using testing::query_text;

// The last read before the link is decided: whose ledger account holds the contract.
constexpr const char* kLinkRead = "SELECT account FROM contract WHERE number = ?";
constexpr auto kGuard = std::chrono::seconds(60);

// What the two connections have reached, seen from SQLite's own hooks.
struct Race {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<sqlite3*> opened;  // first, second
    std::vector<bool> after_link_read = {false, false};
    bool first_held = false;
    bool second_read_or_waiting = false;
    bool guard_passed = false;

    int index_of(sqlite3* db) {
        for (std::size_t i = 0; i < opened.size(); ++i)
            if (opened[i] == db) return static_cast<int>(i);
        return -1;
    }
};

Race* race = nullptr;

// A statement is starting: the one after the link read is the first step towards writing.
int on_statement(unsigned, void* context, void*, void* text) {
    auto* db = static_cast<sqlite3*>(context);
    if (!race) return 0;  // the race is over; the connections are closing
    std::unique_lock lock(race->mutex);
    const int who = race->index_of(db);
    if (who < 0) return 0;
    if (std::strcmp(static_cast<const char*>(text), kLinkRead) == 0) {
        race->after_link_read[who] = true;
        return 0;
    }
    if (!race->after_link_read[who]) return 0;
    race->after_link_read[who] = false;
    if (who == 1) {
        race->second_read_or_waiting = true;
        race->changed.notify_all();
    } else if (!race->first_held) {
        race->first_held = true;
        race->changed.notify_all();
        if (!race->changed.wait_for(lock, kGuard, [] { return race->second_read_or_waiting; }))
            race->guard_passed = true;
    }
    return 0;
}

int on_open(sqlite3* db, char**, const sqlite3_api_routines*) {
    std::lock_guard lock(race->mutex);
    race->opened.push_back(db);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, db);
    return SQLITE_OK;
}

// Waiting for the write lock counts as having reached it.
int on_busy(void* context, int tries) {
    if (race && static_cast<sqlite3*>(context) == race->opened.at(1)) {
        std::lock_guard lock(race->mutex);
        race->second_read_or_waiting = true;
        race->changed.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tries < 60'000 ? 1 : 0;
}

TEST(InvestLinkRace, TwoConnectionsLinkingOneAccountMakeOneContract) {
    testing::TempDir dir;
    const auto path = dir / "korvelin.db";
    {
        store::Connection db = must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
        store::InvestAccount account;
        account.id = "2000123456";
        account.name = "Брокерский счёт";
        account.kind = "брокерский";
        must(store::invest::upsert_account(db, account));
        store::InvestOperation op;
        op.id = "r1";
        op.account = account.id;
        op.time = must(moment::parse("2024-03-01T09:15:00Z"));
        op.day = testing::ymd(2024, 3, 1);
        op.kind = "INPUT";
        op.state = "EXECUTED";
        op.payment = must(Decimal::parse("100"));
        op.currency = "RUB";
        must(store::invest::save_operations(db, {op}));
    }

    Race watched;
    race = &watched;
    auto entry = reinterpret_cast<void (*)()>(&on_open);
    ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
    store::Connection first = must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
    store::Connection second = must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
    sqlite3_cancel_auto_extension(entry);
    ASSERT_EQ(watched.opened.size(), 2u);
    for (sqlite3* db : watched.opened) sqlite3_busy_handler(db, on_busy, db);

    const Day today = testing::ymd(2024, 3, 20);
    Result<std::uint64_t> posted_first = fail("");
    Result<std::uint64_t> posted_second = fail("");
    std::thread one([&] { posted_first = invest::posting::post_operations(first, today, testing::kImportStamp); });
    {
        std::unique_lock lock(watched.mutex);
        ASSERT_TRUE(watched.changed.wait_for(lock, kGuard, [&] { return watched.first_held; }));
    }
    std::thread two([&] { posted_second = invest::posting::post_operations(second, today, testing::kImportStamp); });
    one.join();
    two.join();
    race = nullptr;

    EXPECT_FALSE(watched.guard_passed) << "the second connection neither read the link nor waited to write";
    ASSERT_TRUE(posted_first) << posted_first.error();
    ASSERT_TRUE(posted_second) << posted_second.error();
    store::Connection db = must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM contract WHERE number = '2000123456'"), 1);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM account WHERE bank = 't-invest'"), 1);
    EXPECT_EQ(query_text(db, "SELECT folder FROM invest_account"),
              query_text(db, "SELECT account FROM contract WHERE number = '2000123456'"));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation"), 1);
}

}  // namespace
}  // namespace korvelin
