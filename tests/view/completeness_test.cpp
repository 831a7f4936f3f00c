/*
 * Tests the record that shows how complete a ledger is: transfers to and from places outside it,
 * grouped by account and source with rouble totals, plus holes between statements and transfers
 * with untracked accounts. A test adds operations or statement rows, then the ledger is flushed, a
 * fresh book is read and the record is built against a fixed today. The source is the bank found
 * in the operation's text, or the normalised title when no bank is found. Groups come by volume,
 * largest first.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "ledger/title.hpp"
#include "records/write.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"
#include "view/completeness.hpp"

namespace korvelin {
namespace {

using testing::PartyOptions;
using testing::TestLedger;

constexpr const char* kCard = "40817810000000000001";
constexpr const char* kCurrent = "40817810000000000002";
constexpr const char* kDollars = "40817840000000000003";

using testing::ymd;
// Fixed so that the end of the period does not depend on the clock.
const Day kToday = ymd(2024, 7, 1);

struct Completeness : ::testing::Test {
    Completeness() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.account("alfa/tekushchiy", "Текущий", kCurrent);
        ledger.account("freedom/usd", "Долларовый", kDollars, "USD");
    }

    // Own money from another bank: no second side in the ledger.
    statement::ParsedOperation& incoming(const char* contract, Day d, std::int64_t kopecks, std::string text) {
        // The kind is set on the returned reference, so this has to happen before build() flushes
        // the ledger.
        auto& added = ledger.op(contract, d, kopecks, std::move(text));
        added.kind = statement::OpKind::transfer_from_other_bank;
        return added;
    }

    records::Completeness build(bool anonymised = false) {
        ledger.flush();
        // Kept in a member so that a test can look at the operations behind the record. A second
        // build replaces it, and references into the old book go with it.
        book = ledger.book();
        auto built = view::completeness::build(ledger.db(), book, kToday, anonymised ? view::Display::anonymised : view::Display::plain);
        if (!built) throw std::runtime_error(built.error());
        return std::move(built).value();
    }

    // Written as raw SQL because one test needs a day that is not a valid date. The file hash is
    // made from the account and the first day, so two rows of one account differ.
    void statement_row(std::string_view account, std::string_view from, std::string_view to) {
        ledger.sql(::fmt::format(
            "INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, imported_at) "
            "VALUES ('{}', 'x', 'RUB', '{}', '{}', '{}-{}', '2024-07-01')",
            account, from, to, account, from));
    }

    TestLedger ledger;
    ledger::Book book;
};

TEST_F(Completeness, BankNamedInTheTextIsTheSource) {
    // The amounts double each time, so a transfer in the wrong group shows in the sum: 1000 + 2000
    // + 4000 = 7000 for the first three. Their spelling and letter case differ, and the third
    // names another bank first, yet all share one source. The single 8000 goes ahead of them
    // because volume decides, not count.
    incoming(kCard, ymd(2024, 5, 3), 100000, "Перевод из ТИНЬКОФФ банка");
    incoming(kCard, ymd(2024, 5, 4), 200000, "перевод со счёта в тинькофф");
    incoming(kCard, ymd(2024, 5, 5), 400000, "Перевод Сбербанк Онлайн через Т-Банк");
    incoming(kCurrent, ymd(2024, 5, 6), 800000, "Перевод из ВТБ");
    const auto c = build();
    ASSERT_EQ(c.groups.size(), 2u);
    const auto& tbank = c.groups[1];
    EXPECT_EQ(tbank.account, "t-bank/karta");
    EXPECT_EQ(tbank.name, "Карта");
    EXPECT_EQ(tbank.source, "Т-Банк");
    EXPECT_TRUE(tbank.bank);
    EXPECT_EQ(tbank.bank_id, "t-bank");
    EXPECT_EQ(tbank.count, 3u);
    EXPECT_EQ(tbank.in_rub, "7000.00");
    const auto& vtb = c.groups[0];
    EXPECT_EQ(vtb.source, "ВТБ");
    EXPECT_TRUE(vtb.bank);
    // A recognised bank may have no id; the JSON then keeps the key and writes null.
    EXPECT_EQ(vtb.bank_id, std::nullopt);
    EXPECT_EQ(c.count, 4u);
    EXPECT_EQ(c.in_rub, "15000.00");
    EXPECT_EQ(c.out_rub, "0.00");
    EXPECT_NE(records::to_json(c).find(R"("bank":true,"bank_id":null)"), std::string::npos);
}

TEST_F(Completeness, TextWithoutBankIsGroupedUnderItsTitle) {
    const std::string text = "Перевод от Ивана, Кошелёк";
    incoming(kCard, ymd(2024, 5, 3), 100000, text);
    const auto c = build();
    ASSERT_EQ(c.groups.size(), 1u);
    EXPECT_EQ(c.groups[0].source, title::normalize(text, "transfer_from_other_bank"));
    EXPECT_FALSE(c.groups[0].bank);
    EXPECT_EQ(c.groups[0].bank_id, std::nullopt);
}

TEST_F(Completeness, EqualVolumesKeepAccountThenSourceOrder) {
    incoming(kCurrent, ymd(2024, 5, 1), 100000, "Перевод из Озон");
    incoming(kCard, ymd(2024, 5, 2), 100000, "Перевод из Яндекс");
    incoming(kCard, ymd(2024, 5, 3), 100000, "Перевод из Альфа");
    // 600.00 in and 400.00 out make a volume of 1000.00, level with the other three groups. The
    // tie is settled by account and then by source, not by the order of entry.
    incoming(kCard, ymd(2024, 5, 4), 60000, "Перевод из Цифра");
    ledger.op(kCard, ymd(2024, 5, 5), -40000, "Перевод себе в Цифра").kind = statement::OpKind::transfer_out;
    const auto c = build();
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& g : c.groups) keys.emplace_back(g.account, g.source);
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"alfa/tekushchiy", "Озон Банк"},
                                                                     {"t-bank/karta", "Альфа-Банк"},
                                                                     {"t-bank/karta", "Цифра банк"},
                                                                     {"t-bank/karta", "Яндекс Банк"}}));
    EXPECT_EQ(c.in_rub, "3600.00");
    EXPECT_EQ(c.out_rub, "400.00");
}

TEST_F(Completeness, GroupListsNewestFirstAndSpansOldestToNewest) {
    // Entered in neither rising nor falling order, so the result cannot come from the order of
    // entry.
    incoming(kCard, ymd(2024, 3, 10), 100000, "Перевод из Альфа 1");
    incoming(kCard, ymd(2024, 6, 1), 200000, "Перевод из Альфа 2");
    incoming(kCard, ymd(2024, 4, 15), 300000, "Перевод из Альфа 3");
    const auto c = build();
    ASSERT_EQ(c.groups.size(), 1u);
    const auto& g = c.groups[0];
    EXPECT_EQ(g.first, "2024-03-10");
    EXPECT_EQ(g.last, "2024-06-01");
    ASSERT_EQ(g.ops.size(), 3u);
    EXPECT_EQ(g.ops[0].date, "2024-06-01");
    EXPECT_EQ(g.ops[1].date, "2024-04-15");
    EXPECT_EQ(g.ops[2].date, "2024-03-10");
    EXPECT_EQ(g.ops[1].id, ledger.op_id("Перевод из Альфа 3"));
    EXPECT_EQ(g.ops[1].amount, "3000.00");
    EXPECT_EQ(g.ops[1].currency, "RUB");
    // The period begins with the oldest operation but ends today, not at the newest one.
    EXPECT_EQ(c.start, "2024-03-10");
    EXPECT_EQ(c.end, "2024-07-01");
}

TEST_F(Completeness, UnpricedTransferCountsAndNamesItsCurrency) {
    // No dollar rate is stored. Both transfers are still counted, the outgoing sum stays at 0.00,
    // and the currency is named once.
    incoming(kDollars, ymd(2024, 5, 3), 10000, "Перевод из Freedom");
    ledger.op(kDollars, ymd(2024, 5, 4), -20000, "Перевод себе во Freedom").kind = statement::OpKind::transfer_out;
    const auto c = build();
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.missing_rates, std::vector<std::string>{"USD"});
    ASSERT_EQ(c.groups.size(), 1u);
    EXPECT_EQ(c.groups[0].count, 2u);
    EXPECT_EQ(c.groups[0].out_rub, "0.00");
    EXPECT_EQ(c.groups[0].bank_id, "freedom");
}

TEST_F(Completeness, UntrackedAccountsAreSummedApart) {
    // The alias ties two transfers to an untracked party, which takes them out of the main count
    // and the groups; only the third transfer is left there.
    ledger.party("Копилка", PartyOptions{.untracked = true, .bank = "Сбербанк"});
    ledger.alias("Копилка", "Копилка");
    ledger.op(kCard, ymd(2024, 5, 3), -1000000, "Перевод на Копилка").kind = statement::OpKind::transfer_out;
    ledger.op(kCard, ymd(2024, 5, 9), 250000, "Перевод с Копилка").kind = statement::OpKind::transfer_in;
    incoming(kCard, ymd(2024, 5, 10), 50000, "Перевод из Альфа");
    const auto c = build();
    EXPECT_EQ(c.count, 1u);
    ASSERT_EQ(c.groups.size(), 1u);
    EXPECT_EQ(c.untracked.count, 2u);
    EXPECT_EQ(c.untracked.in_rub, "2500.00");
    EXPECT_EQ(c.untracked.out_rub, "10000.00");
    ASSERT_EQ(c.untracked.accounts.size(), 1u);
    EXPECT_EQ(c.untracked.accounts[0].bank, "Сбербанк");
}

TEST_F(Completeness, HoleBetweenStatementsIsAGap) {
    ledger.account("sber/vklad", "Вклад", "40817810000000000009");
    statement_row("sber/vklad", "2024-01-01", "2024-03-31");
    statement_row("sber/vklad", "2024-05-01", "2024-06-30");
    // A single statement has no neighbour, so this account reports nothing even though its
    // statement ends long before today. A gap runs from the day after one statement to the day
    // before the next.
    statement_row("alfa/tekushchiy", "2024-02-01", "2024-02-29");
    const auto c = build();
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].account, "sber/vklad");
    EXPECT_EQ(c.gaps[0].name, "Вклад");
    EXPECT_EQ(c.gaps[0].from, "2024-04-01");
    EXPECT_EQ(c.gaps[0].to, "2024-04-30");
}

TEST_F(Completeness, UnreadableStatementDayFailsWithItsText) {
    // The end is written day first. One such row fails the whole record, and the test calls the
    // view itself because the fixture's build() would throw.
    statement_row("alfa/tekushchiy", "2024-02-01", "29.02.2024");
    ledger.flush();
    book = ledger.book();
    const auto built = view::completeness::build(ledger.db(), book, kToday, view::Display::plain);
    ASSERT_FALSE(built);
    EXPECT_TRUE(built.error().starts_with("не дата 29.02.2024")) << built.error();
}

TEST_F(Completeness, EmptyBookLooksAtTodayOnly) {
    const auto c = build();
    EXPECT_EQ(c.start, "2024-07-01");
    EXPECT_EQ(c.end, "2024-07-01");
    EXPECT_EQ(c.count, 0u);
    EXPECT_TRUE(c.groups.empty());
    EXPECT_TRUE(c.gaps.empty());
    EXPECT_EQ(c.untracked.count, 0u);
    const std::string json = records::to_json(c);
    EXPECT_NE(json.find(R"("count":0,"in_rub":"0.00","out_rub":"0.00")"), std::string::npos) << json;
}

TEST_F(Completeness, AnonymisedTitlesComeFromTheCleanedText) {
    const std::string description = "Перевод из Альфа от 79123456789";
    incoming(kCard, ymd(2024, 5, 3), 100000, description);
    const auto plain = build();
    const auto masked = build(true);
    // Taken after both builds, since the second one replaced the book.
    const auto& op = book.ops.front();
    // If cleaning left the text as it was, the plain and masked titles would agree and the checks
    // below would prove nothing.
    ASSERT_NE(op.text.view(), op.description.view());
    ASSERT_EQ(plain.groups.size(), 1u);
    EXPECT_EQ(plain.groups[0].ops[0].text, title::normalize(description, "transfer_from_other_bank"));
    EXPECT_EQ(masked.groups[0].ops[0].text, title::normalize(op.text, "transfer_from_other_bank"));
    EXPECT_EQ(plain.groups[0].source, masked.groups[0].source);
}

}  // namespace
}  // namespace korvelin
