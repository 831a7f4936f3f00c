// Sums no ledger can hold. One an earlier broker answer left stored, alone or with the
// account's others: the next `invest_sync` removes it before it asks, posts the ledger
// and says how many it removed. One the broker sends: that account is refused whole,
// the others sync. A name past what the ledger takes is cut.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::query_int;

constexpr const char* kToken = "t.HOSTILE-token-0123456789";
// The largest sum in kopecks a signed 64-bit count holds, in roubles.
constexpr const char* kLargestUnits = "92233720368547758";
constexpr int kLargestNano = 70'000'000;
constexpr const char* kRefusedA = "Т-Инвестиции: ответ не разобран: сумма операций счёта A слишком большая";

store::InvestOperation stored_operation(std::string id, std::string payment) {
    store::InvestOperation op;
    op.id = std::move(id);
    // Not assigned from the literal itself: with _FORTIFY_SOURCE, g++ 12 takes that copy
    // for an overlapping one (-Wrestrict).
    op.account = std::string("A");
    op.time = must(moment::parse("2021-03-12T09:00:00Z"));
    op.day = moment::moscow_day(op.time);
    op.kind = "INPUT";
    op.state = "EXECUTED";
    op.payment = must(Decimal::parse(payment));
    op.currency = "RUB";
    return op;
}

Result<std::string> sync(const commands::App& app) {
    return commands::invest_sync_with(app, SecretText(std::string(kToken)));
}

// Account A with `operations`, as an older version stored them.
void plant(const context::Context& ctx, const std::vector<store::InvestOperation>& operations) {
    store::Connection db = must(store::schema::open_rw(ctx.data.database, ctx.writer, testing::write_key()));
    store::InvestAccount account;
    account.id = "A";
    account.name = "Брокерский";
    account.kind = "брокерский";
    must(store::invest::upsert_account(db, account));
    must(store::invest::save_operations(db, operations));
}

TEST(BrokerHostile, AStoredSumTooLargeForKopecksIsRemovedAndTheSyncSaysHowMany) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    auto impossible = stored_operation("x1", "9223372036854775807.999999999");
    auto price_impossible = stored_operation("x2", "1");
    price_impossible.price = must(Decimal::parse("-9223372036854775807.999999999"));
    auto fine = stored_operation("x3", "5");
    fine.commission = must(Decimal::parse("-92233720368547758.07"));
    plant(ctx, {impossible, price_impossible, fine});
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    commands::App app{.context = ctx, .state = state, .emit = {}};
    app.broker = broker.endpoint();

    Result<std::string> answer = sync(app);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, std::string(testing::kTwoAccountsSummary) + ", удалено операций с невозможной суммой 2");

    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id IN ('x1', 'x2')"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id = 'x3'"), 1);
    EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0);

    // Once removed, a later run has nothing to remove and says nothing of it.
    answer = sync(app);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "счетов 2, новых операций 0, позиций 2, облигаций 1");
}

// Two deposits that each fit the kopeck range but not together: account A is refused
// and nothing of it stored, every run while the broker sends them; account B syncs and
// posts. Once the broker answers honestly, A syncs and posts.
TEST(BrokerHostile, OperationsTooLargeTogetherRefuseTheirAccountAlone) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    std::vector<nlohmann::json> deposits = {testing::broker_item("h1", "A", "INPUT", kLargestUnits),
                                            testing::broker_item("h2", "A", "INPUT", kLargestUnits)};
    for (auto& deposit : deposits) deposit["payment"]["nano"] = kLargestNano;
    broker.script_for_account(testing::kBrokerOperations, "A", {200, testing::operations_page(deposits)});
    commands::App app{.context = ctx, .state = state, .emit = {}};
    app.broker = broker.endpoint();

    for (int run = 0; run < 2; ++run) {
        Result<std::string> answer = sync(app);
        ASSERT_FALSE(answer) << run << " answered " << *answer;
        EXPECT_EQ(answer.error(), kRefusedA) << run;
        store::Connection db = must(store::schema::open(ctx.data.database));
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account WHERE id = 'A'"), 0) << run;
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'A'"), 0) << run;
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0) << run;
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'B'"), 1) << run;
        EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'B'"), 1) << run;
    }

    testing::script_two_accounts(broker);
    Result<std::string> answer = sync(app);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "счетов 2, новых операций 6, позиций 2, облигаций 1");
    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE account = 'A'"), 6);
    EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0);
}

// Rows an older version stored whose sizes add up past the range: the one that carries
// the sum past it is removed before asking, told with the same clause as a row too
// large alone, and the rest posts.
TEST(BrokerHostile, StoredOperationsTooLargeTogetherAreRemovedAndTheSyncSaysHowMany) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    auto second = stored_operation("x2", "-50000000000000000");
    second.kind = "OUTPUT";
    second.time += std::chrono::hours(1);
    plant(ctx, {stored_operation("x1", "50000000000000000"), second});
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    commands::App app{.context = ctx, .state = state, .emit = {}};
    app.broker = broker.endpoint();

    Result<std::string> answer = sync(app);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, std::string(testing::kTwoAccountsSummary) + ", удалено операций с невозможной суммой 1");
    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id = 'x1'"), 1);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_operation WHERE id = 'x2'"), 0);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation WHERE doc_id = 'x1'"), 1);
}

// A broker account named with 5,000 characters syncs; its ledger account takes the
// first 200.
TEST(BrokerHostile, ALongAccountNameIsCutForTheLedger) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    std::string name;
    for (int i = 0; i < 5000; ++i) name += "Ж";
    broker.script(testing::kBrokerAccounts,
                  {200, nlohmann::json{{"accounts",
                                        {{{"id", "A"},
                                          {"name", name},
                                          {"type", "ACCOUNT_TYPE_TINKOFF"},
                                          {"openedDate", "2021-03-10T00:00:00Z"}}}}}
                            .dump()});
    commands::App app{.context = ctx, .state = state, .emit = {}};
    app.broker = broker.endpoint();

    Result<std::string> answer = sync(app);
    ASSERT_TRUE(answer) << answer.error();
    store::Connection db = must(store::schema::open(ctx.data.database));
    EXPECT_EQ(query_int(db, "SELECT length(name) FROM invest_account WHERE id = 'A'"), 5000);
    EXPECT_EQ(query_int(db, "SELECT length(a.name) FROM account a JOIN invest_account i ON i.folder = a.folder "
                            "WHERE i.id = 'A'"),
              200);
    EXPECT_EQ(query_int(db, "SELECT length(replace(a.name, 'Ж', '')) FROM account a "
                            "JOIN invest_account i ON i.folder = a.folder WHERE i.id = 'A'"),
              0);
    EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM operation WHERE contract = 'A'"), 0);
}

}  // namespace
}  // namespace korvelin
