// A sum no ledger can hold that an earlier broker answer left stored: the next
// `invest_sync` removes it before it asks, posts the ledger and says how many it removed.
#include <gtest/gtest.h>

#include <string>

#include "base/secret_text.hpp"
#include "commands/broker.hpp"
#include "state/app_state.hpp"
#include "store/invest.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/db_builder.hpp"
#include "support/fake_broker.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::query_int;

store::InvestOperation stored_operation(std::string id, std::string payment) {
    store::InvestOperation op;
    op.id = std::move(id);
    op.account = "A";
    op.time = must(moment::parse("2021-03-12T09:00:00Z"));
    op.day = moment::moscow_day(op.time);
    op.kind = "INPUT";
    op.state = "EXECUTED";
    op.payment = must(Decimal::parse(payment));
    op.currency = "RUB";
    return op;
}

TEST(BrokerHostile, AStoredSumTooLargeForKopecksIsRemovedAndTheSyncSaysHowMany) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    {
        store::Connection db = must(store::schema::open_rw(ctx.data.database, files::real_writer()));
        store::InvestAccount account;
        account.id = "A";
        account.name = "Брокерский";
        account.kind = "брокерский";
        ASSERT_TRUE(store::invest::upsert_account(db, account));
        auto impossible = stored_operation("x1", "9223372036854775807.999999999");
        auto price_impossible = stored_operation("x2", "1");
        price_impossible.price = must(Decimal::parse("-9223372036854775807.999999999"));
        auto fine = stored_operation("x3", "5");
        fine.commission = must(Decimal::parse("-92233720368547758.07"));
        ASSERT_TRUE(store::invest::save_operations(db, {impossible, price_impossible, fine}));
    }
    state::AppState state{ctx.data.database, ctx.opener.read};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    commands::App app{.context = ctx, .state = &state, .emit = {}};
    app.broker = broker.endpoint();

    Result<std::string> answer = commands::invest_sync_with(app, SecretText(std::string("t.HOSTILE-token-0123456789")));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, std::string(testing::kTwoAccountsSummary) + ", удалено операций с невозможной суммой 2");

    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id IN ('x1', 'x2')"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id = 'x3'"), 1);
    EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0);

    // Once removed, a later run has nothing to remove and says nothing of it.
    answer = commands::invest_sync_with(app, SecretText(std::string("t.HOSTILE-token-0123456789")));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "счетов 2, новых операций 0, позиций 2, облигаций 1");
}

}  // namespace
}  // namespace korvelin
