// The feed over the whole history of the large seeded world, which the benchmarks and
// the stand read: its own transfers must meet the feed as pairs, not as conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "fmt/day.hpp"
#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "support/large_world.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "view/operations.hpp"

namespace korvelin::view::operations {
namespace {

using records::OpRow;
using records::OpsPage;

struct LargeWorldFeed : ::testing::Test {
    static void SetUpTestSuite() { world = std::make_unique<testing::OpenWorld>(testing::open_large_world()); }
    static void TearDownTestSuite() { world.reset(); }

    // Every operation of `group` over the world's whole history, on one page.
    static OpsPage all_of(std::string group, std::optional<std::string> account = std::nullopt) {
        const auto& ops = world->book.ops;
        const auto [first, last] = std::minmax_element(
            ops.begin(), ops.end(), [](const ledger::LedgerOp& a, const ledger::LedgerOp& b) { return a.date < b.date; });
        records::OpsQuery q;
        q.start = fmt::day_text(first->date);
        q.end = fmt::day_text(last->date);
        q.group = std::move(group);
        q.account = std::move(account);
        q.limit = ops.size();
        return testing::must(build(world->db, world->book, q));
    }

    static inline std::unique_ptr<testing::OpenWorld> world;
};

constexpr unsigned kMonths = testing::kLargeWorld.months;

// Savings get 30 000 from the main account in another bank on the 6th of every month.
struct TransferSide {
    std::optional<std::string> account;  // none: the whole feed, which shows each pair once
    std::string amount;
    std::string other;
    std::string other_amount;
};

TEST_F(LargeWorldFeed, OwnTransfersArePairedEveryMonthEachLegWithItsCounterpart) {
    const TransferSide sides[] = {
        {std::nullopt, "-30000.00", "alfa/schet-2", "30000.00"},
        {"t-bank/schet-1", "-30000.00", "alfa/schet-2", "30000.00"},
        {"alfa/schet-2", "30000.00", "t-bank/schet-1", "-30000.00"},
    };
    for (const TransferSide& side : sides) {
        SCOPED_TRACE(side.account.value_or("вся лента"));
        const OpsPage page = all_of("перевод", side.account);
        EXPECT_EQ(page.total, kMonths);
        ASSERT_EQ(page.items.size(), page.total);
        std::set<Day> days;
        for (const OpRow& row : page.items) {
            SCOPED_TRACE(row.account + " " + fmt::day_text(row.day) + " " + row.description);
            days.insert(row.day);
            EXPECT_EQ(static_cast<unsigned>(row.day.day()), 6u);
            EXPECT_EQ(row.amount, side.amount);
            ASSERT_TRUE(row.counterpart.has_value());
            EXPECT_EQ(row.counterpart->account, side.other);
            EXPECT_EQ(row.counterpart->amount, side.other_amount);
            EXPECT_EQ(row.counterpart->currency, "RUB");
        }
        EXPECT_EQ(days.size(), kMonths);
    }
}

// Only the currency purchases stay conversions: dollars on the 10th, yuan on the 12th.
TEST_F(LargeWorldFeed, ConversionsAreTheCurrencyPurchasesAlone) {
    const OpsPage main = all_of("конвертация", "t-bank/schet-1");
    EXPECT_EQ(main.total, 2 * kMonths);
    for (const OpRow& row : main.items) EXPECT_TRUE(row.description.starts_with("Покупка валюты")) << row.description;
    EXPECT_EQ(all_of("конвертация", "alfa/schet-2").total, 0u);
}

// Purchases cancelled on the day they were made are often booked the next day: every
// cancellation of the world still finds its charge.
TEST_F(LargeWorldFeed, EveryCancellationIsPaired) {
    std::size_t cancellations = 0;
    for (const ledger::LedgerOp& op : world->book.ops)
        if (op.amount.sign() > 0 && regex::is_match(marks::cancel_pattern(), op.description.view())) ++cancellations;
    EXPECT_EQ(cancellations, 1102u);
    EXPECT_EQ(cancelled_ops(world->book.ops).size(), 2 * cancellations);
}

}  // namespace
}  // namespace korvelin::view::operations
