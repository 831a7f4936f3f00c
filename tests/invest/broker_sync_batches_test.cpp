// A synchronisation asks first and writes after: its commits are one per account, one
// for the instruments and bonds and one for the candles and the histories, and no write
// transaction is open while a request waits for the broker.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/sync.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/commit_counter.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using json = nlohmann::json;
using testing::must;
using testing::query_int;

// Working-day closes of every instrument asked, 2021-03-01 to 2024-05-20: three
// 365-day windows for a first sync of the two-account world.
std::vector<json> closes() {
    std::vector<json> out;
    int i = 0;
    for (Day d = testing::ymd(2021, 3, 1); d <= testing::ymd(2024, 5, 20); d = day::add_days(d, 1)) {
        const auto weekday = std::chrono::weekday(std::chrono::sys_days(d)).c_encoding();
        if (weekday == 0 || weekday == 6) continue;
        out.push_back({{"time", day::iso(d) + "T07:00:00Z"}, {"close", {{"units", std::to_string(90 + i++ % 20)}}}});
    }
    return out;
}

struct BrokerSyncBatches : ::testing::Test {
    testing::TempDir dir;
    testing::FakeBroker broker;
    const Moment now = must(moment::parse("2024-05-20T14:03:11.25Z"));

    BrokerSyncBatches() {
        testing::script_two_accounts(broker);
        broker.serve_candles(closes());
    }
    // One run on a connection of its own, opened while `commits` counts.
    invest::sync::SyncSummary sync(Moment at, std::uint64_t& commits) {
        testing::CommitCounter counter;
        store::Connection db =
            must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
        const std::uint64_t after_open = counter.commits();
        invest::api::ApiCall api = testing::broker_call(broker);
        auto summary = invest::sync::run(db, api, at);
        commits = counter.commits() - after_open;
        return must(std::move(summary));
    }
};

TEST_F(BrokerSyncBatches, CommitsAreAtMostTheAccountsAndThree) {
    std::uint64_t commits = 0;
    EXPECT_EQ(sync(now, commits), (invest::sync::SyncSummary{2, 7, 2, 1, 0, {}}));
    EXPECT_LE(commits, 2u + 3u);
    std::size_t candle_requests = 0;
    for (const auto& method : testing::methods_asked(broker)) candle_requests += method == testing::kBrokerCandles;
    EXPECT_GE(candle_requests, 6u);  // B1 and S2, three windows each: one transaction still

    EXPECT_EQ(sync(now + std::chrono::hours(24), commits), (invest::sync::SyncSummary{2, 0, 2, 1, 0, {}}));
    EXPECT_LE(commits, 2u + 3u);

    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 7);
    EXPECT_EQ(query_int(db, "SELECT COUNT(DISTINCT instrument) FROM invest_candle"), 2);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_history WHERE day = '2024-05-21'"), 2);
}

// Another connection takes the write lock, without waiting, at every request: the
// sync holds none while the broker answers.
TEST_F(BrokerSyncBatches, NoWriteLockIsHeldWhileTheBrokerAnswers) {
    store::Connection other =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
    must(other.set_busy_timeout(std::chrono::milliseconds(0)));
    std::mutex mutex;
    std::vector<std::string> locked_out;
    std::size_t watched = 0;
    broker.on_request([&](const testing::HttpHit& hit) {
        std::lock_guard lock(mutex);
        ++watched;
        auto tx = store::Transaction::begin(other, store::TxBehavior::immediate);
        if (!tx) locked_out.push_back(hit.path + ": " + tx.error());
    });
    std::uint64_t commits = 0;
    sync(now, commits);
    sync(now + std::chrono::hours(24), commits);
    broker.on_request(nullptr);
    std::lock_guard lock(mutex);
    EXPECT_EQ(watched, broker.hits().size());
    EXPECT_EQ(locked_out, std::vector<std::string>{});
}

}  // namespace
}  // namespace korvelin
