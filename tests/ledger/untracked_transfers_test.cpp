// Transfers with own accounts whose statements are not loaded, summed over a period
// of a real ledger: classification decides which of them have no second side.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ledger/report.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::PartyOptions;
using testing::TestLedger;

// Contract numbers, by which transfer() names the account an operation belongs to.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kCurrent = "40817810000000000002";
constexpr const char* kDollars = "40817840000000000003";

using testing::ymd;

// Each test adds operations with transfer(), and a rate if it needs one, then calls summary(). An
// operation gets its party from its text, through the aliases registered here.
struct UntrackedTransfers : ::testing::Test {
    UntrackedTransfers() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.account("alfa/tekushchiy", "Текущий", kCurrent);
        ledger.account("freedom/usd", "Долларовый", kDollars, "USD");
        ledger.party("Копилка", PartyOptions{.untracked = true});
        ledger.alias("Копилка", "Копилка");
        ledger.party("Вклад в ВТБ", PartyOptions{.untracked = true, .bank = "ВТБ"});
        ledger.alias("Вклад в ВТБ", "ВТБ вклад");
        ledger.party("Брокер", PartyOptions{.untracked = true, .bank = "Финам"});
        // The alias may differ from the label: a text with "брокерский счёт" is reported under
        // "Брокер".
        ledger.alias("Брокер", "брокерский счёт");
    }

    // The amount is signed and in hundredths of the account's currency, so -1000000 is 10000.00
    // going out, and on the dollar account -10000 is 100.00 USD. The kind is not derived from the
    // sign: an incoming transfer needs both a positive amount and a kind such as "transfer_in".
    void transfer(const char* contract, Day d, std::int64_t kopecks, std::string text,
                  std::string_view kind = "transfer_out") {
        ledger.op(contract, d, kopecks, std::move(text)).kind = statement::op_kind_of(kind);
    }

    // Goes from the added operations to the summary: flush, take the book, build the report for
    // May 2024 and sum its operations. Flushing comes first so that the book and the report see
    // what the test added. The book, the period and the missing currencies stay in the fixture for
    // further checks.
    records::UntrackedSummary summary() {
        ledger.flush();
        book = ledger.book();
        auto report = ledger::report::build(ledger.db(), book, ymd(2024, 5, 1), ymd(2024, 5, 31));
        // googletest reports the exception as a failure of the running test. ASSERT macros cannot
        // be used here, since they work only in functions that return void.
        if (!report) throw std::runtime_error(report.error());
        period = std::move(report).value();
        // unpaired_transfers() adds to the set and does not clear it, so it is emptied before each
        // call.
        missing.clear();
        return ledger::unpaired_transfers(book, period.ops, missing);
    }

    TestLedger ledger;
    ledger::Book book;
    ledger::PeriodReport period;
    std::set<std::string, std::less<>> missing;
};

// Both operations belong to the card and have the untracked account only as their party, so one
// entry collects the two directions.
TEST_F(UntrackedTransfers, BothDirectionsOfOneAccount) {
    transfer(kCard, ymd(2024, 5, 3), -1000000, "Перевод на Копилка");
    transfer(kCard, ymd(2024, 5, 20), 250000, "Перевод с Копилка", "transfer_in");
    const auto s = summary();
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.in_rub, "2500.00");
    EXPECT_EQ(s.out_rub, "10000.00");
    ASSERT_EQ(s.accounts.size(), 1u);
    EXPECT_EQ(s.accounts[0].label, "Копилка");
    EXPECT_EQ(s.accounts[0].bank, "");
    EXPECT_EQ(s.accounts[0].count, 2u);
    EXPECT_EQ(s.accounts[0].in_rub, "2500.00");
    EXPECT_EQ(s.accounts[0].out_rub, "10000.00");
    EXPECT_TRUE(missing.empty());
}

// Operations from the card and from the current account meet in one entry per party: the deposit
// gets 3000.00 from the card and pays 9000.00 to the current account, 12000.00 in all.
TEST_F(UntrackedTransfers, LargestTotalFirstThenLabel) {
    transfer(kCard, ymd(2024, 5, 2), -50000, "Перевод на Копилка");            // 500.00
    transfer(kCard, ymd(2024, 5, 4), -300000, "Перевод на ВТБ вклад");         // 3000.00 + 9000.00
    transfer(kCurrent, ymd(2024, 5, 6), 900000, "Перевод с ВТБ вклад", "transfer_in");
    transfer(kCurrent, ymd(2024, 5, 8), 20000, "Перевод с брокерский счёт", "transfer_in");  // 200.00 + 300.00
    transfer(kCurrent, ymd(2024, 5, 9), -30000, "Перевод на брокерский счёт");
    const auto s = summary();
    ASSERT_EQ(s.accounts.size(), 3u);
    EXPECT_EQ(s.accounts[0].label, "Вклад в ВТБ");
    EXPECT_EQ(s.accounts[0].bank, "ВТБ");
    EXPECT_EQ(s.accounts[0].in_rub, "9000.00");
    EXPECT_EQ(s.accounts[0].out_rub, "3000.00");
    // 500.00 each: the label that sorts first comes first.
    EXPECT_EQ(s.accounts[1].label, "Брокер");
    EXPECT_EQ(s.accounts[2].label, "Копилка");
    EXPECT_EQ(s.count, 5u);
    // 9000.00 + 200.00 came in; 500.00 + 3000.00 + 300.00 went out.
    EXPECT_EQ(s.in_rub, "9200.00");
    EXPECT_EQ(s.out_rub, "3800.00");
}

// No USD rate is set here, so none of the three transfers can be valued in roubles.
TEST_F(UntrackedTransfers, UnpricedCurrencyListedOnceAndStillCounted) {
    transfer(kDollars, ymd(2024, 5, 5), -10000, "Перевод на Копилка");
    transfer(kDollars, ymd(2024, 5, 7), -20000, "Перевод на Копилка");
    transfer(kDollars, ymd(2024, 5, 9), 5000, "Перевод с Копилка", "transfer_in");
    const auto s = summary();
    EXPECT_EQ(missing, (std::set<std::string, std::less<>>{"USD"}));
    EXPECT_EQ(s.count, 3u);
    ASSERT_EQ(s.accounts.size(), 1u);
    EXPECT_EQ(s.accounts[0].count, 3u);
    EXPECT_EQ(s.accounts[0].in_rub, "0.00");
    EXPECT_EQ(s.accounts[0].out_rub, "0.00");
}

// The rate of 1 May also serves for 5 May: 100.00 USD at 90.5 is 9050.00.
TEST_F(UntrackedTransfers, RateOfTheDayValuesForeignTransfers) {
    ledger.rate("USD", ymd(2024, 5, 1), "90.5");
    transfer(kDollars, ymd(2024, 5, 5), -10000, "Перевод на Копилка");
    const auto s = summary();
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(s.out_rub, "9050.00");
}

// Shows two reasons for leaving an operation out: the first two are linked to each other, and the
// third is unpaired but has no own party to be summed under.
TEST_F(UntrackedTransfers, PairedTransfersAndOtherPartiesAreLeftOut) {
    // Both sides are in the ledger: a paired transfer, even with an untracked label.
    transfer(kCard, ymd(2024, 5, 10), -700000, "Перевод на Текущий Копилка");
    // The same day and the opposite amount on another contract let this operation pair with the
    // one above.
    transfer(kCurrent, ymd(2024, 5, 10), 700000, "Перевод с Карта Копилка", "transfer_in");
    // Own money from another bank without a party.
    transfer(kCurrent, ymd(2024, 5, 12), 400000, "Перевод из другого банка", "transfer_from_other_bank");
    const auto s = summary();

    std::vector<ledger::OpGroup> groups;
    for (const auto& op : period.ops) groups.push_back(op.group);
    // Checked before the sums, so that the zeros below are known to come from these groups and not
    // from operations absent from the period.
    ASSERT_EQ(groups, (std::vector<ledger::OpGroup>{ledger::OpGroup::transfer, ledger::OpGroup::transfer,
                                                    ledger::OpGroup::unpaired}));
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.in_rub, "0.00");
    EXPECT_EQ(s.out_rub, "0.00");
    EXPECT_TRUE(s.accounts.empty());
}

}  // namespace
}  // namespace korvelin
