// One whole `invest_sync`, the ledger's posting included, commits at most once for each
// broker account and three times besides: the disk's flushes bound its time.
#include <gtest/gtest.h>

#include <string>

#include "base/secret_text.hpp"
#include "commands/broker.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/commit_counter.hpp"
#include "support/db_builder.hpp"
#include "support/fake_broker.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::query_int;

TEST(InvestSyncCommits, AtMostTheAccountsAndThreeOnAFirstSyncAndOnTheNext) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    // The schema is created before any counter exists, so its commits are not charged to the first
    // sync.
    must(store::schema::open_rw(ctx.data.database, files::real_writer(),
                                testing::write_key()));  // as the program leaves it at start
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    commands::App app{.context = ctx, .state = state, .emit = {}};
    app.broker = broker.endpoint();
    constexpr std::uint64_t kAccounts = 2;
    const std::string first(testing::kTwoAccountsSummary);
    // The second sync meets the same scripted broker, so it finds no new operations but still
    // reports the positions and the bond.
    const std::string next = "счетов 2, новых операций 0, позиций 2, облигаций 1";

    // Both passes share one database and one state; the order matters, as the second summary is
    // true only after the first sync has stored its rows.
    for (const std::string& summary : {first, next}) {
        testing::CommitCounter counter;
        Result<std::string> answer =
            commands::invest_sync_with(app, SecretText(std::string("t.COMMITS-token-0123456789")));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, summary);
        // Each pass has a counter of its own, so the limit of 2 + 3 = 5 holds for each sync and
        // not for their sum.
        EXPECT_LE(counter.commits(), kAccounts + 3) << summary;
    }
    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation"), 7);
    // Rows in the ledger's own table show that the posting did run, so the limit was measured with
    // it included.
    EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0);
}

}  // namespace
}  // namespace korvelin
