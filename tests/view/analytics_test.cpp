/*
 * Builds the analytics report from small hand-written ledgers and checks its range, monthly sums,
 * averages, category rows, counterparties and missing exchange rates. The fixture seeds the
 * accounts and two spending categories, a test adds operations through op, and build reads a fresh
 * book and hands it to the view. Amounts go in as hundredths with charges negative and come out as
 * text in rubles, where spending is positive. The last test leaves the fixture aside and calls the
 * month helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/title.hpp"
#include "records/write.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"
#include "view/analytics.hpp"

namespace korvelin {
namespace {

using testing::PartyOptions;
using testing::TestLedger;

// The fixture ties these numbers to its accounts, and op takes one of them to say which account an
// operation belongs to.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kDollars = "40817840000000000003";
constexpr const char* kEuros = "40817978000000000004";

using testing::ymd;

// The book is replaced on each build, so a reference taken from book_op is good only until the
// next one.
struct Analytics : ::testing::Test {
    Analytics() {
        // The card sums are expected in rubles as they stand. The dollar and euro accounts start
        // without a rate, so a test that wants them counted must add one.
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.account("freedom/usd", "Долларовый", kDollars, "USD");
        ledger.account("freedom/eur", "Евро", kEuros, "EUR");
        // A rule word is looked for inside the description: "Оплата КАФЕ ЛУНА" lands in "Кафе",
        // "Оплата МАГАЗИН ИВА" in "Покупки".
        ledger.category("Кафе", "spending");
        ledger.rule("Кафе", "КАФЕ");
        ledger.category("Покупки", "spending");
        ledger.rule("Покупки", "МАГАЗИН");
    }

    // Returns the added operation itself, so a test can still change it before build runs, as
    // RefundLowersSpending does with the kind.
    statement::ParsedOperation& op(const char* contract, Day date, std::int64_t kopecks, std::string text,
                                       std::string_view kind = "card_purchase") {
        auto& added = ledger.op(contract, date, kopecks, std::move(text));
        added.kind = statement::op_kind_of(kind);
        return added;
    }

    // Reads the book anew on each call, so the report and a later book_op look at the same
    // operations.
    records::Analytics build(Day start, Day end, bool anonymised = false) {
        ledger.flush();
        book = ledger.book();
        auto built = view::analytics::build(ledger.db(), book, start, end, anonymised ? view::Display::anonymised : view::Display::plain);
        // A failed build ends the test with the view's own error text, so callers get a report and
        // need no check.
        if (!built) throw std::runtime_error(built.error());
        return std::move(built).value();
    }

    // The result points into the given rows, so the report must be kept in a variable while the
    // row is used. A missing category throws instead of giving an empty row.
    static const records::CategoryRow& row(const std::vector<records::CategoryRow>& rows, std::string_view name) {
        for (const auto& r : rows)
            if (r.name == name) return r;
        throw std::runtime_error("нет строки " + std::string(name));
    }

    // Searches the book of the latest build for the exact description, so build has to run first.
    const ledger::LedgerOp& book_op(std::string_view description) const {
        for (const auto& o : book.ops)
            if (o.description.view() == description) return o;
        throw std::runtime_error("нет операции " + std::string(description));
    }

    TestLedger ledger;
    ledger::Book book;
};

// January and February were asked for but come before the first operation, so they give no months.
// March is partial because it begins on the 12th; April has all its 30 days and is full.
TEST_F(Analytics, StartsAtTheFirstOperation) {
    op(kCard, ymd(2024, 3, 12), -50000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 4, 5), -70000, "Оплата КАФЕ ЛУНА");
    const auto a = build(ymd(2024, 1, 1), ymd(2024, 4, 30));
    EXPECT_EQ(a.start, "2024-03-12");
    EXPECT_EQ(a.end, "2024-04-30");
    ASSERT_EQ(a.months.size(), 2u);
    EXPECT_EQ(a.months[0].month, "2024-03");
    EXPECT_EQ(a.months[0].start, "2024-03-12");
    EXPECT_EQ(a.months[0].end, "2024-03-31");
    EXPECT_TRUE(a.months[0].partial);
    EXPECT_EQ(a.months[1].month, "2024-04");
    EXPECT_EQ(a.months[1].start, "2024-04-01");
    EXPECT_FALSE(a.months[1].partial);
    EXPECT_EQ(a.months[0].spending_rub, "500.00");
    EXPECT_EQ(a.months[1].spending_rub, "700.00");
    // The capital series covers the same days.
    ASSERT_FALSE(a.capital.empty());
}

// With no full month in the range, the average is taken over the partial ones: (1000 + 3000) / 2 =
// 2000.
TEST_F(Analytics, MidMonthRangeAveragesOverBothPartialMonths) {
    op(kCard, ymd(2024, 1, 2), -990000, "Оплата КАФЕ ДО НАЧАЛА");  // before the range
    op(kCard, ymd(2024, 1, 20), -100000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 2, 5), -300000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 2, 11), -990000, "Оплата КАФЕ ПОСЛЕ КОНЦА");  // after it
    const auto a = build(ymd(2024, 1, 15), ymd(2024, 2, 10));
    // The payment of 2 January precedes the range, which keeps the start at the 15th. Without it
    // the report would begin at the first operation, on the 20th.
    EXPECT_EQ(a.start, "2024-01-15");
    ASSERT_EQ(a.months.size(), 2u);
    EXPECT_TRUE(a.months[0].partial);
    EXPECT_TRUE(a.months[1].partial);
    EXPECT_EQ(a.months[1].end, "2024-02-10");
    const auto& cafe = row(a.spending, "Кафе");
    // One sum for each month, in the order of a.months.
    EXPECT_EQ(cafe.months, (std::vector<std::string>{"1000.00", "3000.00"}));
    EXPECT_EQ(cafe.total, "4000.00");
    EXPECT_EQ(cafe.average, "2000.00");
}

TEST_F(Analytics, AverageLeavesThePartialMonthOut) {
    // This one-ruble payment makes January a full month. Without it the report would start on 10
    // January and January would drop out of the average.
    op(kCard, ymd(2023, 12, 1), -100, "Оплата КАФЕ РАНЬШЕ");
    op(kCard, ymd(2024, 1, 10), -10000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 2, 10), -20000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 3, 10), -60000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 4, 10), -100000, "Оплата КАФЕ ЛУНА");
    const auto a = build(ymd(2024, 1, 1), ymd(2024, 4, 15));
    ASSERT_EQ(a.months.size(), 4u);
    EXPECT_TRUE(a.months[3].partial);
    const auto& cafe = row(a.spending, "Кафе");
    // The total still takes the partial April in: 100 + 200 + 600 + 1000 = 1900.
    EXPECT_EQ(cafe.total, "1900.00");
    EXPECT_EQ(cafe.average, "300.00");  // (100 + 200 + 600) / 3
}

TEST_F(Analytics, RefundLowersSpending) {
    op(kCard, ymd(2024, 5, 3), -150000, "Оплата КАФЕ ЛУНА");
    op(kCard, ymd(2024, 5, 9), 50000, "Возврат КАФЕ ЛУНА", "refund");
    // The default kind of op is a card purchase, so the salary has its kind cleared. It then
    // counts as income of 40000.00.
    op(kCard, ymd(2024, 5, 20), 4000000, "Зарплата за апрель").kind.reset();
    const auto a = build(ymd(2024, 5, 1), ymd(2024, 5, 31));
    ASSERT_EQ(a.months.size(), 1u);
    // 1500.00 paid less 500.00 returned.
    EXPECT_EQ(a.months[0].spending_rub, "1000.00");
    const auto& cafe = row(a.spending, "Кафе");
    EXPECT_EQ(cafe.total, "1000.00");
    // The refund is its own counterparty, counted negative.
    ASSERT_EQ(cafe.top.size(), 2u);
    EXPECT_EQ(cafe.top[0].rub, "1500.00");
    EXPECT_EQ(cafe.top[1].rub, "-500.00");
    EXPECT_EQ(a.months[0].income_rub, "40000.00");
}

TEST_F(Analytics, NinthCounterpartyGoesToRest) {
    const std::vector<std::string> shops{"АЛМАЗ", "БЕРЁЗА", "ВОЛНА", "ГРОЗА", "ДУБРАВА",
                                         "ЕЛЬ",   "ЖАРА",   "ЗАРЯ",  "ИВА"};
    // Biggest first: АЛМАЗ 900.00 ... ЗАРЯ 200.00, then ИВА 100.00 in two payments.
    for (std::size_t i = 0; i + 1 < shops.size(); ++i)
        op(kCard, ymd(2024, 5, 1 + i), -static_cast<std::int64_t>(90000 - 10000 * i), "Оплата МАГАЗИН " + shops[i]);
    op(kCard, ymd(2024, 5, 20), -6000, "Оплата МАГАЗИН ИВА");
    op(kCard, ymd(2024, 5, 21), -4000, "Оплата МАГАЗИН ИВА");
    const auto a = build(ymd(2024, 5, 1), ymd(2024, 5, 31));
    const auto& shopping = row(a.spending, "Покупки");
    ASSERT_EQ(shopping.top.size(), 8u);
    // No party is set up for the shops, so a counterparty is named by its normalized title.
    EXPECT_EQ(shopping.top[0].name, title::normalize("Оплата МАГАЗИН АЛМАЗ", "card_purchase"));
    EXPECT_EQ(shopping.top[0].rub, "900.00");
    EXPECT_EQ(shopping.top[7].rub, "200.00");
    ASSERT_TRUE(shopping.rest.has_value());
    // The number in the name counts counterparties, while count below counts payments: ИВА is one
    // shop with two payments.
    EXPECT_EQ(shopping.rest->name, "остальные (1)");
    EXPECT_EQ(shopping.rest->rub, "100.00");
    EXPECT_EQ(shopping.rest->count, 2u);
    // The eight listed shops give 4400.00 and the rest adds 100.00.
    EXPECT_EQ(shopping.total, "4500.00");
}

TEST_F(Analytics, PlaceholderPartyIsTitledFromTheShownText) {
    // A party named in angle brackets has no real name to show, so its row is titled from the
    // operation's text: the description in the plain display, the cleaned text in the anonymised
    // one. A party with a real name keeps it in both.
    ledger.party("<организация>");
    ledger.alias("<организация>", "ООО РОМАШКА");
    ledger.party("Иван Петров");
    ledger.alias("Иван Петров", "ПЕТРОВ И");
    const std::string description = "Оплата ООО РОМАШКА тел. +7 912 345-67-89";
    op(kCard, ymd(2024, 5, 3), -120000, description);
    op(kCard, ymd(2024, 5, 4), -30000, "Оплата ПЕТРОВ И КАФЕ");
    const auto plain = build(ymd(2024, 5, 1), ymd(2024, 5, 31));
    const auto masked = build(ymd(2024, 5, 1), ymd(2024, 5, 31), true);

    const auto& source = book_op(description);
    // These two assertions guard the setup. The alias must have matched, and the two titles must
    // differ, or the comparison below could not tell which text was used.
    ASSERT_EQ(source.party.view(), "<организация>");
    const std::string by_description = title::normalize(source.description, source.kind);
    const std::string by_text = title::normalize(source.text, source.kind);
    ASSERT_NE(by_description, by_text);

    // Gathers names over all spending rows, because the first payment holds neither rule word and
    // its category does not matter here.
    auto parties = [](const records::Analytics& a) {
        std::vector<std::string> names;
        for (const auto& r : a.spending)
            for (const auto& p : r.top) names.push_back(p.name);
        return names;
    };
    EXPECT_EQ(parties(plain), (std::vector<std::string>{by_description, "Иван Петров"}));
    EXPECT_EQ(parties(masked), (std::vector<std::string>{by_text, "Иван Петров"}));
}

TEST_F(Analytics, CurrencyWithoutRateListedOnceAndLeftOut) {
    op(kDollars, ymd(2024, 5, 3), -1000, "Оплата КАФЕ NYC");
    op(kDollars, ymd(2024, 5, 4), -2000, "Оплата КАФЕ NYC");
    // An own transfer without its second side and without a rate is left out unlisted.
    op(kEuros, ymd(2024, 5, 5), -50000, "Перевод себе в другой банк", "transfer_out");
    op(kCard, ymd(2024, 5, 6), -30000, "Оплата КАФЕ ЛУНА");
    const auto a = build(ymd(2024, 5, 1), ymd(2024, 5, 31));
    // Two dollar payments lack a rate, yet the currency is named once.
    EXPECT_EQ(a.missing_rates, std::vector<std::string>{"USD"});
    ASSERT_EQ(a.months.size(), 1u);
    EXPECT_EQ(a.months[0].spending_rub, "300.00");
    EXPECT_EQ(a.months[0].unmatched_out_rub, "0.00");
    EXPECT_EQ(row(a.spending, "Кафе").total, "300.00");
}

TEST_F(Analytics, UnmatchedSumsLeaveUntrackedAccountsOut) {
    ledger.party("Копилка", PartyOptions{.untracked = true});
    ledger.alias("Копилка", "Копилка");
    // The rate of 1 May serves the transfer of 5 May: 50.00 EUR at 100 gives 5000.00.
    ledger.rate("EUR", ymd(2024, 5, 1), "100");
    op(kCard, ymd(2024, 5, 3), -1000000, "Перевод на Копилка", "transfer_out");
    op(kCard, ymd(2024, 5, 4), 250000, "Перевод из другого банка", "transfer_from_other_bank");
    op(kEuros, ymd(2024, 5, 5), -5000, "Перевод себе в другой банк", "transfer_out");
    const auto a = build(ymd(2024, 5, 1), ymd(2024, 5, 31));
    ASSERT_EQ(a.months.size(), 1u);
    EXPECT_EQ(a.months[0].unmatched_in_rub, "2500.00");
    // Had the transfer to the untracked party counted, this would be 15000.00.
    EXPECT_EQ(a.months[0].unmatched_out_rub, "5000.00");
    EXPECT_TRUE(a.spending.empty());
    EXPECT_TRUE(a.missing_rates.empty());
}

TEST_F(Analytics, EmptyBookGivesOnePartialMonthOfTheLastDay) {
    const auto a = build(ymd(2024, 1, 1), ymd(2024, 3, 15));
    // With no operation to start from, the start falls on the last day asked for.
    EXPECT_EQ(a.start, "2024-03-15");
    ASSERT_EQ(a.months.size(), 1u);
    EXPECT_EQ(a.months[0].month, "2024-03");
    EXPECT_EQ(a.months[0].start, "2024-03-15");
    EXPECT_EQ(a.months[0].end, "2024-03-15");
    EXPECT_TRUE(a.months[0].partial);
    EXPECT_TRUE(a.spending.empty());
    EXPECT_TRUE(a.income.empty());
    EXPECT_TRUE(a.missing_rates.empty());
    const std::string json = records::to_json(a);
    // A zero sum is written out, not dropped from the JSON.
    EXPECT_NE(json.find(R"("income_rub":"0.00")"), std::string::npos) << json;
}

TEST_F(Analytics, RangeBeforeTheFirstOperationIsEmpty) {
    op(kCard, ymd(2024, 5, 3), -50000, "Оплата КАФЕ ЛУНА");
    const auto a = build(ymd(2023, 1, 1), ymd(2023, 12, 31));
    // The start moves to the first operation even though that is past the end of the range, which
    // leaves no days to report.
    EXPECT_EQ(a.start, "2024-05-03");
    EXPECT_TRUE(a.months.empty());
    EXPECT_TRUE(a.spending.empty());
    EXPECT_TRUE(a.capital.empty());
}

TEST(AnalyticsMonths, SpansAcrossTheYearEnd) {
    // month_end gives the first day of the next month, whereas the end of a span is the last day
    // inside it.
    EXPECT_EQ(view::analytics::month_end(ymd(2023, 12, 31)), ymd(2024, 1, 1));
    EXPECT_EQ(view::analytics::month_start(ymd(2024, 2, 29)), ymd(2024, 2, 1));
    const auto spans = view::analytics::month_spans(ymd(2023, 11, 1), ymd(2024, 2, 29));
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[1].first, ymd(2023, 12, 1));
    EXPECT_EQ(spans[2].end, ymd(2024, 1, 31));
    EXPECT_EQ(spans[3].end, ymd(2024, 2, 29));
    // 29 February is the last day of that month in 2024, so the final span is full too.
    for (const auto& s : spans) EXPECT_FALSE(s.partial);
}

}  // namespace
}  // namespace korvelin
