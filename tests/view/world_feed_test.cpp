// The feed over the whole history of the large seeded world, which the benchmarks and
// the stand read: its own transfers must meet the feed as pairs, not as conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "notation/day.hpp"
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
        q.start = notation::day_text(first->date);
        q.end = notation::day_text(last->date);
        q.group = std::move(group);
        q.account = std::move(account);
        q.limit = ops.size();
        return testing::must(build(world->db, world->book, q));
    }

    static inline std::unique_ptr<testing::OpenWorld> world;
};

constexpr unsigned kMonths = testing::kLargeWorld.months;

// Savings get 30 000 from the main account in another bank on the 6th of every month,
// and once 12 345.67 sent on 28 November 2028 that arrives on December 1st.
struct TransferSide {
    std::optional<std::string> account;  // none: the whole feed, which shows each pair once
    std::string amount;
    std::string other;
    std::string other_amount;
};

bool is_late_transfer(const OpRow& row) { return row.amount == "-12345.67" || row.amount == "12345.67"; }

TEST_F(LargeWorldFeed, OwnTransfersArePairedEveryMonthEachLegWithItsCounterpart) {
    const TransferSide sides[] = {
        {std::nullopt, "-30000.00", "alfa/schet-2", "30000.00"},
        {"t-bank/schet-1", "-30000.00", "alfa/schet-2", "30000.00"},
        {"alfa/schet-2", "30000.00", "t-bank/schet-1", "-30000.00"},
    };
    for (const TransferSide& side : sides) {
        SCOPED_TRACE(side.account.value_or("вся лента"));
        const OpsPage page = all_of("перевод", side.account);
        EXPECT_EQ(page.total, kMonths + 1);
        ASSERT_EQ(page.items.size(), page.total);
        std::set<Day> days;
        std::size_t late = 0;
        for (const OpRow& row : page.items) {
            SCOPED_TRACE(row.account + " " + notation::day_text(row.day) + " " + row.description);
            ASSERT_TRUE(row.counterpart.has_value());
            EXPECT_EQ(row.counterpart->account, side.other);
            EXPECT_EQ(row.counterpart->currency, "RUB");
            if (is_late_transfer(row)) {
                ++late;
                const bool outgoing = row.account == "t-bank/schet-1";
                EXPECT_EQ(row.day, outgoing ? day::from_ymd(2028, 11, 28) : day::from_ymd(2028, 12, 1));
                EXPECT_EQ(row.amount, outgoing ? "-12345.67" : "12345.67");
                EXPECT_EQ(row.counterpart->amount, outgoing ? "12345.67" : "-12345.67");
                continue;
            }
            days.insert(row.day);
            EXPECT_EQ(static_cast<unsigned>(row.day.day()), 6u);
            EXPECT_EQ(row.amount, side.amount);
            EXPECT_EQ(row.counterpart->amount, side.other_amount);
        }
        EXPECT_EQ(late, 1u);
        EXPECT_EQ(days.size(), kMonths);
    }
}

// Only the currency purchases stay conversions: dollars on the 10th, yuan on the 12th.
TEST_F(LargeWorldFeed, ConversionsAreTheCurrencyPurchasesAlone) {
    const OpsPage main = all_of("конвертация", "t-bank/schet-1");
    // One more dollar purchase, made on 2028-11-30 and booked with its dollars on 12-02.
    EXPECT_EQ(main.total, 2 * kMonths + 1);
    for (const OpRow& row : main.items) EXPECT_TRUE(row.description.starts_with("Покупка валюты")) << row.description;
    const auto late = std::find_if(main.items.begin(), main.items.end(),
                                   [](const OpRow& row) { return row.date != row.day; });
    ASSERT_NE(late, main.items.end());
    EXPECT_EQ(late->date, day::from_ymd(2028, 11, 30));
    ASSERT_TRUE(late->counterpart.has_value());
    EXPECT_EQ(late->counterpart->currency, "USD");
    EXPECT_EQ(all_of("конвертация", "alfa/schet-2").total, 0u);
}

// Purchases cancelled on the day they were made are often booked the next day: every
// cancellation of the world still finds its charge.
TEST_F(LargeWorldFeed, EveryCancellationIsPaired) {
    std::size_t cancellations = 0;
    for (const ledger::LedgerOp& op : world->book.ops)
        if (op.amount.sign() > 0 && regex::is_match(marks::cancel_pattern(), op.description.view())) ++cancellations;
    EXPECT_EQ(cancellations, 1104u);
    EXPECT_EQ(cancelled_ops(world->book.ops).size(), 2 * cancellations);
}

}  // namespace
}  // namespace korvelin::view::operations
