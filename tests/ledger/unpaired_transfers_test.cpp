/*
 * Checks how ledger::unpaired_transfers() sums operations by party. The fixture supplies a book
 * that knows three own parties and one USD rate, and transfer() builds the operations by hand, so
 * no database or classification takes part. An operation counts when its group is unpaired and its
 * party is one of book.own_parties; its amount then goes to the incoming or the outgoing sum in
 * roubles, both for that party and for the whole summary.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ledger/report.hpp"
#include "records/write.hpp"

namespace korvelin {
namespace {

Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

// The date is 10 May 2024, nine days after the fixture's USD rate. The group defaults to unpaired,
// so a test names one only to have the operation left out.
ledger::LedgerOp transfer(std::string_view party, std::string_view amount, std::string currency = "RUB",
                          ledger::OpGroup group = ledger::OpGroup::unpaired) {
    ledger::LedgerOp op;
    op.party = ledger::SharedText(std::string(party));
    op.amount = dec(amount);
    op.currency = std::move(currency);
    op.date = op.book_date = day::from_ymd(2024, 5, 10);
    op.group = group;
    return op;
}

struct UnpairedTransfers : ::testing::Test {
    UnpairedTransfers() {
        // Label and bank; an empty bank is allowed and comes out as an empty string.
        book.own_parties = {{"Вклад в Сбере", "Сбербанк"}, {"Копилка", ""}, {"Счёт в Казахстане", "Freedom"}};
        // The only rate in the book. It also holds for later days, so one USD on 10 May is worth
        // 90 roubles; KZT has none.
        book.rates["USD"][day::from_ymd(2024, 5, 1)] = dec("90");
    }
    ledger::Book book;
};

// Outgoing amounts lose their sign and the directions are not netted: -10000.00 and 2500.00 give
// two sums, not -7500.00.
TEST_F(UnpairedTransfers, SumsInAndOutPerAccount) {
    const auto summary = ledger::unpaired_transfers(
        book, {transfer("Копилка", "-10000.00"), transfer("Копилка", "2500.00")});
    EXPECT_EQ(summary.count, 2u);
    EXPECT_EQ(summary.in_rub, "2500.00");
    EXPECT_EQ(summary.out_rub, "10000.00");
    ASSERT_EQ(summary.accounts.size(), 1u);
    const auto& account = summary.accounts[0];
    EXPECT_EQ(account.label, "Копилка");
    EXPECT_EQ(account.bank, "");
    EXPECT_EQ(account.count, 2u);
    EXPECT_EQ(account.in_rub, "2500.00");
    EXPECT_EQ(account.out_rub, "10000.00");
}

TEST_F(UnpairedTransfers, OnlyUnpairedOperationsWithAnUntrackedParty) {
    const auto summary = ledger::unpaired_transfers(
        book, {transfer("", "-700.00"),                                       // another bank, no party
               transfer("Иван Петров", "-300.00"),                            // not an own account
               transfer("Копилка", "-100.00", "RUB", ledger::OpGroup::transfer),  // paired
               transfer("копилка", "-100.00"),                                // labels compare exactly
               transfer("Копилка", "-100.00", "RUB", ledger::OpGroup::spending)});
    EXPECT_EQ(summary.count, 0u);
    EXPECT_EQ(summary.in_rub, "0.00");
    EXPECT_EQ(summary.out_rub, "0.00");
    EXPECT_TRUE(summary.accounts.empty());
}

// The order follows incoming plus outgoing: the account in Kazakhstan nets to zero but comes first
// with 6000.00 + 6000.00 = 12000.00.
TEST_F(UnpairedTransfers, LargestTotalFirstEqualTotalsByLabel) {
    const auto summary = ledger::unpaired_transfers(
        book, {transfer("Копилка", "500.00"), transfer("Счёт в Казахстане", "-6000.00"),
               transfer("Вклад в Сбере", "-250.00"), transfer("Счёт в Казахстане", "6000.00"),
               transfer("Вклад в Сбере", "250.00")});
    ASSERT_EQ(summary.accounts.size(), 3u);
    EXPECT_EQ(summary.accounts[0].label, "Счёт в Казахстане");
    EXPECT_EQ(summary.accounts[0].bank, "Freedom");
    EXPECT_EQ(summary.accounts[1].label, "Вклад в Сбере");  // 500.00 each: label order
    EXPECT_EQ(summary.accounts[2].label, "Копилка");
    EXPECT_EQ(summary.in_rub, "6750.00");
    EXPECT_EQ(summary.out_rub, "6250.00");
}

TEST_F(UnpairedTransfers, OperationWithoutRateCountsAndNamesItsCurrency) {
    // Seeded with another code to show that currencies are added to the set and earlier entries
    // stay.
    std::set<std::string, std::less<>> missing{"AAA"};
    const auto summary = ledger::unpaired_transfers(
        book, {transfer("Счёт в Казахстане", "-50000.00", "KZT"), transfer("Счёт в Казахстане", "1000.00", "KZT"),
               transfer("Копилка", "-10.00", "USD")},
        missing);
    EXPECT_EQ(missing, (std::set<std::string, std::less<>>{"AAA", "KZT"}));
    ASSERT_EQ(summary.accounts.size(), 2u);
    EXPECT_EQ(summary.accounts[0].label, "Копилка");
    // 10.00 USD at 90.
    EXPECT_EQ(summary.accounts[0].out_rub, "900.00");
    // Both KZT transfers are counted though neither adds to the sums, so the account sorts last
    // with a total of zero.
    EXPECT_EQ(summary.accounts[1].count, 2u);
    EXPECT_EQ(summary.accounts[1].in_rub, "0.00");
    EXPECT_EQ(summary.accounts[1].out_rub, "0.00");
    EXPECT_EQ(summary.count, 3u);
}

// The book has no KZT rate, so the value can come only from the override: 1000.00 at 0.2 is
// 200.00.
TEST_F(UnpairedTransfers, OverrideRateValuesTheTransfers) {
    const auto summary = ledger::unpaired_transfers(book, {transfer("Счёт в Казахстане", "-1000.00", "KZT")},
                                                    ledger::RateOverrides{{"KZT", dec("0.2")}});
    EXPECT_EQ(summary.out_rub, "200.00");
}

// Fixes the key order and the types: counts are numbers, sums are strings with two decimals, and
// an empty bank is written out, not dropped.
TEST_F(UnpairedTransfers, EncodesWithItsKeys) {
    const auto summary = ledger::unpaired_transfers(book, {transfer("Копилка", "-10.50")});
    EXPECT_EQ(records::to_json(summary),
              R"({"count":1,"in_rub":"0.00","out_rub":"10.50","accounts":[{"label":"Копилка","bank":"","count":1,)"
              R"("in_rub":"0.00","out_rub":"10.50"}]})");
}

}  // namespace
}  // namespace korvelin
