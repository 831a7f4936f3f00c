/*
 * Checks the overview of capital, rates, categories and unmatched transfers at two levels. The
 * Overview tests write accounts, statements, rates and rules into a TestLedger, then build the
 * whole record from its database and a freshly read book. The OverviewBlocks tests call the single
 * steps of that work, several of them on hand-made structures with no ledger behind them. Whatever
 * a test writes to the ledger has to come before the build that should see it, and a later change
 * needs another build.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/category.hpp"
#include "ledger/report.hpp"
#include "support/must.hpp"
#include "view/overview.hpp"
#include "view/overview_blocks.hpp"
#include "view/overview_fixture.hpp"

namespace korvelin {
namespace {

using testing::dec;
using testing::kCard;
using testing::warning_kinds;
using testing::march;
using testing::must;
using testing::stated;
using testing::TestLedger;

std::vector<std::string> currencies(const records::Overview& o) {
    std::vector<std::string> out;
    for (const auto& total : o.by_currency) out.push_back(total.currency);
    return out;
}

std::vector<std::string> names(const std::vector<records::CategorySum>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
}

// The fixture bears the same name as the record it tests, so the record is written
// records::Overview throughout. The book is read again on each build, which lets a test change the
// ledger and build twice. By default today is 20 March, the day after account()'s statements end,
// so they are not reported as stale.
struct Overview : ::testing::Test {
    records::Overview build(Day start = march(1), Day end = march(31), Day today = march(20)) {
        book = ledger.book();
        return must(view::overview::build(ledger.db(), book, today, start, end));
    }
    // An account with one statement of March 1–19 closing at `kopecks`.
    // Its one operation of 0.01 puts the currency among the book's, so it gets a rate.
    void account(std::string folder, std::string contract, std::string currency, std::int64_t kopecks) {
        // The folder doubles as the account's name, so warnings about it begin with the folder, as
        // in "alfa/old: ...".
        ledger.account(folder, folder, contract, currency);
        // The opening is one kopeck short and the operation supplies it: for 10, the opening is 9,
        // the income 1 and the closing 10.
        stated(ledger, contract, currency, march(1), march(19), kopecks - 1, {{march(2), 1, "Проценты"}});
    }
    TestLedger ledger;
    ledger::Book book;
};

TEST_F(Overview, CapitalIsTheSumOfTheShownBalances) {
    // Amounts are in kopecks, so 10 and 20 make 0.30. With roubles alone there is nothing to
    // convert, and both the rates and their day stay empty.
    account("t-bank/a", "40817810000000000001", "RUB", 10);
    account("t-bank/b", "40817810000000000002", "RUB", 20);
    const auto o = build();
    EXPECT_EQ(o.capital_rub, "0.30");
    EXPECT_TRUE(o.capital_complete);
    ASSERT_EQ(o.by_currency.size(), 1u);
    EXPECT_EQ(o.by_currency[0].amount, "0.30");
    EXPECT_EQ(o.by_currency[0].rub, "0.30");
    EXPECT_TRUE(o.rates.empty());  // only roubles
    EXPECT_FALSE(o.rates_day);
    EXPECT_EQ(o.today, "2024-03-20");
}

TEST_F(Overview, RoubleValuesRoundedPerAccountBeforeSumming) {
    // The rate is chosen so that one dollar lands exactly on half a kopeck. Per account that is
    // 92.12 + 92.12 = 184.24, while the two dollars together are exactly 184.25. The capital and
    // the currency line may therefore differ by a kopeck, and neither should be derived from the
    // other.
    ledger.rate("USD", march(19), "92.125");
    account("freedom/a", "KZ000000000000000001", "USD", 100);
    account("freedom/b", "KZ000000000000000002", "USD", 100);
    const auto o = build();
    EXPECT_EQ(o.accounts[0].balance_rub, "92.12");  // 92.125, half to even
    EXPECT_EQ(o.capital_rub, "184.24");
    EXPECT_EQ(o.by_currency[0].amount, "2.00");
    EXPECT_EQ(o.by_currency[0].rub, "184.25");  // the currency's sum valued as a whole
}

TEST_F(Overview, RoublesFirstThenCurrenciesInOrderOfAppearance) {
    // EUR comes first among the accounts, but roubles still lead the list. The two euro accounts
    // merge into one line of 1.00 + 4.00 = 5.00, worth 500.00. With 2.00 in roubles and 3.00 USD
    // at 90, the capital is 500 + 2 + 270 = 772.00.
    ledger.rate("USD", march(1), "90").rate("EUR", march(1), "100");
    account("a/eur", "40817978000000000001", "EUR", 100);
    account("b/rub", "40817810000000000002", "RUB", 200);
    account("c/usd", "40817840000000000003", "USD", 300);
    account("d/eur", "40817978000000000004", "EUR", 400);
    const auto o = build();
    EXPECT_EQ(currencies(o), (std::vector<std::string>{"RUB", "EUR", "USD"}));
    EXPECT_EQ(o.by_currency[1].amount, "5.00");
    EXPECT_EQ(o.by_currency[1].rub, "500.00");
    EXPECT_EQ(o.capital_rub, "772.00");
}

TEST_F(Overview, ForeignAccountWithoutRateLeavesTheCapitalIncomplete) {
    account("t-bank/rub", kCard, "RUB", 100000);
    account("freedom/usd", "KZ000000000000000001", "USD", 5000);
    const auto o = build();
    ASSERT_EQ(currencies(o), (std::vector<std::string>{"RUB", "USD"}));
    EXPECT_EQ(o.by_currency[1].amount, "50.00");
    // The dollars stay visible in their own currency but have no rouble value. The capital then
    // holds the roubles alone and is marked incomplete, so it is not taken for the full sum.
    EXPECT_FALSE(o.by_currency[1].rub);
    EXPECT_FALSE(o.capital_complete);
    EXPECT_EQ(o.capital_rub, "1000.00");
    ASSERT_EQ(warning_kinds(o), (std::vector{records::WarningKind::NoRate}));
    EXPECT_EQ(o.warnings[0].text,
              "Нет курса ЦБ: USD — курсы загружаются с www.cbr.ru при запуске окна, нужна сеть");
}

TEST_F(Overview, RatesOfTheBooksCurrenciesAndTheirEarliestDay) {
    ledger.rate("USD", march(19), "92.12345").rate("USD", march(21), "99");  // after today: not used
    // For each currency the latest rate up to today is taken. Both long rates end in a half and go
    // to the even digit: 92.12345 to 92.1234, 92.12355 to 92.1236. The reported day is the oldest
    // among the rates used, the euro's 15 March; the pound's 1 March does not count.
    ledger.rate("EUR", march(15), "92.5").rate("CNY", march(18), "92.12355").rate("GBP", march(1), "120");
    ledger.account("freedom/usd", "Доллары", "KZ000000000000000001", "USD");
    ledger.account("freedom/eur", "Евро", "KZ000000000000000002", "EUR");
    ledger.account("freedom/cny", "Юани", "KZ000000000000000003", "CNY");
    stated(ledger, "KZ000000000000000001", "USD", march(1), march(19), 100, {{march(2), 100, "Пополнение"}});
    stated(ledger, "KZ000000000000000002", "EUR", march(1), march(19), 100, {{march(2), 100, "Пополнение"}});
    stated(ledger, "KZ000000000000000003", "CNY", march(1), march(19), 100, {{march(2), 100, "Пополнение"}});
    const auto o = build();
    EXPECT_EQ(o.rates, (std::map<std::string, std::string, std::less<>>{
                           {"CNY", "92.1236"}, {"EUR", "92.5"}, {"USD", "92.1234"}}));  // no GBP: no operation
    EXPECT_EQ(o.rates_day, "2024-03-15");
}

TEST_F(Overview, ArchivedAccountWithoutBalanceIsPassedOver) {
    account("t-bank/rub", kCard, "RUB", 100);
    account("alfa/old", "40817810000000000002", "RUB", 0);
    // account() always states balances, so they are removed by SQL. Archiving in the same step
    // makes the missing balance harmless to the capital, though the account is still listed.
    ledger.sql("UPDATE statement SET opening = NULL, closing = NULL WHERE account = 'alfa/old';"
               "UPDATE account SET archived = 1 WHERE folder = 'alfa/old';");
    auto o = build();
    EXPECT_TRUE(o.capital_complete);
    EXPECT_TRUE(o.warnings.empty());
    EXPECT_EQ(o.accounts.size(), 2u);

    // Only the archived flag changes here, which ties both the incomplete capital and the warning
    // to it.
    ledger.sql("UPDATE account SET archived = 0 WHERE folder = 'alfa/old';");
    o = build();
    EXPECT_FALSE(o.capital_complete);
    ASSERT_EQ(warning_kinds(o), (std::vector{records::WarningKind::NoBalance}));
    EXPECT_EQ(o.warnings[0].text, "alfa/old: в выписках нет остатков — введите текущий остаток");
    EXPECT_EQ(o.warnings[0].account, "alfa/old");
}

TEST_F(Overview, PeriodSumsByCategory) {
    // At 90 the 10.00 USD purchase is worth 900.00, so spending is 1200 + 300 + 900 = 2400.00.
    ledger.rate("USD", march(1), "90");
    ledger.account("t-bank/rub", "Карта", kCard);
    ledger.account("freedom/usd", "Доллары", "KZ000000000000000001", "USD");
    stated(ledger, kCard, "RUB", march(1), march(19), 100000,
           {{march(2), 5000000, "Зарплата ООО РОМАШКА", "transfer_in"},
            {march(3), -120000, "Оплата в ПЯТЕРОЧКА"},
            {march(4), -30000, "Оплата в АПТЕКА"}});
    stated(ledger, "KZ000000000000000001", "USD", march(1), march(19), 100000, {{march(5), -1000, "Оплата в PYATEROCHKA"}});
    // Two rules lead to one category because the shop is spelled differently in each account. The
    // category row thus has to add up across currencies.
    ledger.category("Продукты", "spending").rule("Продукты", "ПЯТЕРОЧКА").rule("Продукты", "PYATEROCHKA");
    const auto o = build();
    const auto& p = o.period;
    EXPECT_EQ(p.start, "2024-03-01");
    EXPECT_EQ(p.end, "2024-03-31");
    EXPECT_EQ(p.income_rub, "50000.00");
    EXPECT_EQ(p.spending_rub, "2400.00");
    EXPECT_EQ(p.outside_rub, "0.00");
    ASSERT_GE(p.spending.size(), 1u);
    EXPECT_EQ(p.spending[0].name, "Продукты");  // 1200.00 + 900.00 from two currencies
    EXPECT_EQ(p.spending[0].rub, "2100.00");
    EXPECT_EQ(p.unmatched, 0u);
    EXPECT_FALSE(o.unmatched_total);
}

TEST_F(Overview, OwnTransfersWithoutSecondSideSinceTheFirstOperation) {
    ledger.account("t-bank/rub", "Карта", kCard);
    // Only the transfer of 10 March falls in the default period, but the total reaches back over
    // the whole history and finds three. The pharmacy payment matches no own-transfer rule and is
    // not counted.
    stated(ledger, kCard, "RUB", day::from_ymd(2024, 1, 1), march(19), 1000000,
           {{day::from_ymd(2024, 1, 1), -1000, "Перевод себе раз"},
            {day::from_ymd(2024, 2, 10), -1000, "Перевод себе два"},
            {march(10), -1000, "Перевод себе три"},
            {march(11), -1000, "Оплата в АПТЕКА"}});
    ledger.rule("Свой перевод", "Перевод себе");
    auto o = build();
    EXPECT_EQ(o.period.unmatched, 1u);
    ASSERT_TRUE(o.unmatched_total);
    EXPECT_EQ(o.unmatched_total->count, 3u);
    EXPECT_EQ(o.unmatched_total->since, "2024-01-01");

    // Earlier periods' transfers do not raise the block in a period without one.
    o = build(march(11), march(31));
    EXPECT_EQ(o.period.unmatched, 0u);
    EXPECT_FALSE(o.unmatched_total);
}

TEST(OverviewBlocks, DayRatesOnlyForRatesOnOrBeforeTheDay) {
    ledger::Book book;
    ledger::LedgerOp rub;
    rub.currency = "RUB";
    ledger::LedgerOp usd;
    usd.currency = "USD";
    // The repeated USD operation checks that a currency met twice still gives one entry.
    book.ops = {rub, usd, usd};
    book.rates["USD"][march(21)] = dec("92");
    book.rates["EUR"][march(1)] = dec("100");  // no operation in euros
    auto rates = view::overview::day_rates(book, march(20));
    // The rouble is present at 1 without any stored rate. The dollar's only rate is a day too
    // late, so it has no entry, and its total gets no rouble value instead of a zero.
    EXPECT_EQ(rates, (view::overview::DayRates{{"RUB", dec("1")}}));
    EXPECT_FALSE(view::overview::currency_total(rates, {"USD", dec("10.00")}).rub);
    EXPECT_EQ(view::overview::currency_total(rates, {"RUB", dec("10")}).rub, "10.00");

    // A rate dated on the day itself counts. The empty book shows that the rouble entry does not
    // depend on there being rouble operations.
    rates = view::overview::day_rates(book, march(21));
    EXPECT_EQ(rates.at("USD"), dec("92"));
    EXPECT_EQ(view::overview::day_rates(ledger::Book{}, march(20)), (view::overview::DayRates{{"RUB", dec("1")}}));
}

TEST(OverviewBlocks, RateTextsRoundedToFourPlacesWithTheirOwnDigits) {
    // The rouble's rate of 1 is left out of the texts. Halves go to the even digit, and 92.5 is
    // not padded with zeros to four places.
    const auto texts = view::overview::rates_text(
        {{"RUB", dec("1")}, {"USD", dec("92.12345")}, {"CNY", dec("92.12355")}, {"EUR", dec("92.5")}});
    EXPECT_EQ(texts, (std::map<std::string, std::string, std::less<>>{
                         {"CNY", "92.1236"}, {"EUR", "92.5"}, {"USD", "92.1234"}}));
}

TEST(OverviewBlocks, CategoryRowTakesTheFirstCodeOfItsName) {
    category::Categories categories;
    // Two categories share a name but have different codes, and the first has no code at all. The
    // lookup goes by name, so the order of this list decides which code a row gets.
    categories.categories = {
        {.id = 1, .code = std::nullopt, .name = "Кафе", .kind = category::CategoryKind::spending},
        {.id = 2, .code = "salary", .name = "Зарплата", .kind = category::CategoryKind::income},
        {.id = 3, .code = "other_income", .name = "Зарплата", .kind = category::CategoryKind::income},
    };
    const std::set<std::string, std::less<>> by_party{"Иван"};
    // 100.005 is half a kopeck over and goes to the even 100.00.
    auto row = view::overview::category_sum(categories, by_party, {"Зарплата", dec("100.005")});
    EXPECT_EQ(row.code, "salary");
    EXPECT_FALSE(row.by_party);
    EXPECT_EQ(row.rub, "100.00");
    row = view::overview::category_sum(categories, by_party, {"Кафе", dec("1")});
    EXPECT_FALSE(row.code);
    // No category bears this name; it is known only from the party set, so the row has no code and
    // is marked by_party.
    row = view::overview::category_sum(categories, by_party, {"Иван", dec("1")});
    EXPECT_FALSE(row.code);
    EXPECT_TRUE(row.by_party);
}

TEST(OverviewBlocks, CategoriesMergedAcrossCurrenciesAndOrderedByAbsoluteSum) {
    ledger::Book book;
    ledger::PeriodReport report;
    ledger::CurrencyReport rub;
    rub.currency = "RUB";
    rub.outside_rub = {{"Покупка", dec("300")}, {"Продажа", dec("-500")}, {"А", dec("100")}, {"Б", dec("200")}};
    ledger::CurrencyReport usd;
    usd.currency = "USD";
    // The figures are already in roubles: the book has no rates, and the 100 of "А" from the
    // dollar report is added as it stands, 100 + 100 = 200.
    usd.outside_rub = {{"В", dec("150")}, {"А", dec("100")}};
    report.currencies = {rub, usd};
    ledger::LedgerOp op;
    // The merge learns that "Б" stands for a party from the report's operations, since the sums
    // themselves carry only a name and an amount.
    op.category = ledger::SharedText(std::string("Б"));
    op.category_party = true;
    report.ops = {op};
    const auto rows = view::overview::merge_categories(book, report, view::overview::CategoryList::outside).value();
    // "А" met again adds to its first place: 200 ahead of "Б"'s equal 200.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Продажа", "Покупка", "А", "Б", "В"}));
    EXPECT_EQ(rows[0].rub, "-500.00");
    EXPECT_EQ(rows[2].rub, "200.00");
    EXPECT_FALSE(rows[2].by_party);
    EXPECT_TRUE(rows[3].by_party);
    // Only the requested list is read: the reports fill outside_rub alone, so asking for income
    // yields no rows.
    EXPECT_TRUE(view::overview::merge_categories(book, report, view::overview::CategoryList::income).value().empty());
}

TEST(OverviewBlocks, UnpairedCountLeavesOutUntrackedOwnAccounts) {
    TestLedger ledger;
    // Without operations there is no first day to report, so the day passed in comes back with a
    // zero count.
    EXPECT_EQ(view::overview::unpaired_count(ledger.book(), march(20)).count, 0u);
    EXPECT_EQ(view::overview::unpaired_count(ledger.book(), march(20)).since, march(20));

    ledger.account("t-bank/rub", "Карта", kCard);
    // An untracked party can never supply the second side of a transfer. The transfer whose text
    // holds its alias is therefore not waiting for a pair and is left out.
    ledger.party("Копилка", {.untracked = true});
    ledger.alias("Копилка", "КОПИЛКА");
    stated(ledger, kCard, "RUB", march(2), march(19), 100000,
           {{march(2), -1000, "Перевод себе в КОПИЛКА"}, {march(3), -1000, "Перевод себе"}});
    ledger.rule("Свой перевод", "Перевод себе");
    const auto total = view::overview::unpaired_count(ledger.book(), march(20));
    EXPECT_EQ(total.count, 1u);
    // The day is that of the first operation, not of the first one counted: the transfer of 2
    // March is excluded, yet the count still runs from it.
    EXPECT_EQ(total.since, march(2));
}

TEST(OverviewBlocks, CoverageMapOfRowsWithReadableDays) {
    std::vector<records::AccountRow> rows(3);
    rows[0].id = "a";
    rows[0].data_from = "2024-03-01";
    rows[0].data_to = "2024-03-19";
    rows[1].id = "b";  // known only from manual balances
    // A repeated id replaces the earlier row, so "a" ends with 2–5 March, not the wider 1–19. Row
    // "b" has no days and gets no entry.
    rows[2].id = "a";
    rows[2].data_from = "2024-03-02";
    rows[2].data_to = "2024-03-05";
    const auto map = view::overview::coverage_by_account(rows);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("a"), std::pair(march(2), march(5)));
}

TEST(OverviewBlocks, AccountLabelsAreNamesOfBothAnAccountAndAParty) {
    TestLedger ledger;
    ledger.account("t-bank/rub", "Карта", kCard);
    ledger.party("Иван");
    // "Карта" is so far only an account and "Иван" only a party, so neither is ambiguous. Adding a
    // party called "Карта" creates the clash.
    EXPECT_TRUE(must(view::overview::account_labels(ledger.db())).empty());
    ledger.party("Карта");
    EXPECT_EQ(must(view::overview::account_labels(ledger.db())), (std::vector<std::string>{"Карта"}));
}

}  // namespace
}  // namespace korvelin
