/*
 * Checks the report of a period, from which operations belong to it to how they are paired,
 * grouped and summed by currency. The fixture collects operations in a test ledger, writes them
 * out, reads the book and builds the report for March 2024. Tests that need another period, a
 * failure or the kept report of the whole history flush and load the book themselves and call the
 * report functions directly. Operations are recognised by their descriptions, so each test gives
 * them distinct ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/op_group.hpp"
#include "ledger/report.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::TestLedger;

// Operations are entered under these numbers, while the report names accounts by folder, such as
// "t-bank/karta". The fixture's constructor ties the two together.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kCurrent = "40817810000000000002";
constexpr const char* kDollars = "40817840000000000003";
constexpr const char* kEuros = "40817978000000000004";

using testing::march;
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

std::vector<std::string> descriptions(const std::vector<ledger::LedgerOp>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.description.str());
    return out;
}

// Adds up a list whatever its categories are called, for tests in which the category does not
// matter.
Decimal total(const ledger::CategorySums& list) {
    Decimal sum;
    for (const auto& [name, value] : list) sum = sum.add(value).value();
    return sum;
}

struct PeriodReport : ::testing::Test {
    PeriodReport() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.account("alfa/tekushchiy", "Текущий", kCurrent);
        ledger.account("freedom/usd", "Долларовый", kDollars, "USD");
        ledger.account("alfa/evro", "Евро", kEuros, "EUR");
    }

    // Returns the operation still waiting in the ledger, so that a test can change its book date.
    // Changes have to be made before flush; the tests make them in the same statement.
    statement::ParsedOperation& op(const char* contract, Day date, std::int64_t kopecks, std::string text,
                                       std::string_view kind = "card_purchase") {
        auto& added = ledger.op(contract, date, kopecks, std::move(text));
        added.kind = statement::op_kind_of(kind);
        return added;
    }

    // The order matters: flush stores the operations, the book is then read from the database, and
    // the report is built from that book. A failure becomes an exception, which ends the test with
    // the error's text, so tests that expect a failure call build themselves.
    ledger::PeriodReport report(const ledger::RateOverrides& overrides = {}) {
        ledger.flush();
        book = ledger.book();
        auto built = ledger::report::build(ledger.db(), book, march(1), march(31), overrides);
        if (!built) throw std::runtime_error(built.error());
        return std::move(built).value();
    }

    // The result points into r, so the report must be kept in a variable while it is used. A
    // missing currency throws, which fails the test instead of comparing against an empty report.
    static const ledger::CurrencyReport& currency(const ledger::PeriodReport& r, std::string_view code) {
        for (const auto& c : r.currencies) {
            if (c.currency == code) return c;
        }
        throw std::runtime_error("no currency " + std::string(code));
    }

    TestLedger ledger;
    ledger::Book book;
};

TEST_F(PeriodReport, OperationDateDecidesMembership) {
    // The book date falls outside March and the operation date inside; the second operation has
    // them the other way round. Both edges are tried so, and only the 100.00 of the 1st and the
    // 300.00 of the 31st count, which gives −400.00.
    op(kCard, march(1), -10000, "Оплата в АПТЕКА").book_date = day::from_ymd(2024, 2, 28);
    op(kCard, day::from_ymd(2024, 2, 29), -20000, "Оплата в КИОСК").book_date = march(2);
    op(kCard, march(31), -30000, "Оплата в ЛАРЕК").book_date = day::from_ymd(2024, 4, 3);
    op(kCard, day::from_ymd(2024, 4, 1), -40000, "Оплата в БУЛОЧНАЯ").book_date = march(31);
    const auto r = report();
    EXPECT_EQ(descriptions(r.ops), (std::vector<std::string>{"Оплата в АПТЕКА", "Оплата в ЛАРЕК"}));
    EXPECT_EQ(currency(r, "RUB").net, dec("-400.00"));
    EXPECT_EQ(r.start, march(1));
    EXPECT_EQ(r.end, march(31));
}

TEST_F(PeriodReport, EdgeTransferIsPairedAcrossTheEndAndListed) {
    op(kCard, march(31), -500000, "Перевод на Текущий", "transfer_out");
    op(kCurrent, day::from_ymd(2024, 4, 2), 500000, "Перевод с Карты", "transfer_in");
    const auto r = report();
    ASSERT_EQ(descriptions(r.ops), std::vector<std::string>{"Перевод на Текущий"});
    const auto& out = r.ops[0];
    EXPECT_EQ(out.group, ledger::OpGroup::transfer);
    // The partner is named by id although it is not among r.ops, since it is dated 2 April.
    // Readers of a report must expect a pair that they cannot find in its list.
    EXPECT_EQ(out.pair, ledger.op_id("Перевод с Карты"));
    // Having a partner does not keep a transfer off this list: what counts is that the other side
    // lies outside the period. The −5000.00 really left the accounts within March, so it stays in
    // net as well.
    EXPECT_EQ(descriptions(r.unmatched), std::vector<std::string>{"Перевод на Текущий"});
    const auto& rub = currency(r, "RUB");
    EXPECT_EQ(rub.unmatched, dec("-5000.00"));
    EXPECT_EQ(rub.net, dec("-5000.00"));
    EXPECT_TRUE(rub.spending.empty());
    EXPECT_TRUE(rub.income.empty());
    EXPECT_EQ(r.accounts, (std::map<std::pair<std::string, std::string>, Decimal>{
                              {{"t-bank/karta", "RUB"}, dec("-5000.00")}}));
}

// With both sides inside the period the transfer cancels out: −3000.00 and 3000.00 make a net of
// zero, while each account still shows its own change.
TEST_F(PeriodReport, InnerPairCountsOnlyInNetAndAccounts) {
    op(kCard, march(10), -300000, "Перевод на Текущий", "transfer_out");
    op(kCurrent, march(11), 300000, "Перевод с Карты", "transfer_in");
    const auto r = report();
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[0].group, ledger::OpGroup::transfer);
    EXPECT_EQ(r.ops[1].group, ledger::OpGroup::transfer);
    EXPECT_TRUE(r.unmatched.empty());
    ASSERT_EQ(r.currencies.size(), 1u);
    const auto& rub = r.currencies[0];
    EXPECT_TRUE(rub.income.empty() && rub.spending.empty() && rub.outside.empty());
    EXPECT_TRUE(rub.income_rub.empty() && rub.spending_rub.empty() && rub.outside_rub.empty());
    EXPECT_EQ(rub.unmatched, Decimal());
    EXPECT_EQ(rub.conversions, Decimal());
    EXPECT_EQ(rub.net, Decimal());
    EXPECT_EQ(r.accounts, (std::map<std::pair<std::string, std::string>, Decimal>{
                              {{"alfa/tekushchiy", "RUB"}, dec("3000.00")},
                              {{"t-bank/karta", "RUB"}, dec("-3000.00")}}));
}

TEST_F(PeriodReport, CategoryIsSummedInItsCurrencyAndInRoubles) {
    ledger.rule("Кафе и рестораны", "КОФЕЙНЯ");
    ledger.rate("USD", march(1), "90");
    op(kCard, march(5), -150000, "Оплата в КОФЕЙНЯ ЗЕРНО");
    op(kCard, march(6), -70000, "Оплата в КОФЕЙНЯ УГОЛ");
    op(kCard, march(7), 30000, "Возврат КОФЕЙНЯ УГОЛ", "refund");  // a refund lowers the spending
    op(kDollars, march(8), -1000, "Оплата в КОФЕЙНЯ NYC");
    const auto r = report();
    const auto& rub = currency(r, "RUB");
    // Spending is shown as a positive sum: 1500.00 + 700.00 − 300.00 refunded = 1900.00.
    EXPECT_EQ(rub.spending, (ledger::CategorySums{{"Кафе и рестораны", dec("1900.00")}}));
    EXPECT_EQ(rub.spending_rub, rub.spending);
    const auto& usd = currency(r, "USD");
    EXPECT_EQ(usd.spending, (ledger::CategorySums{{"Кафе и рестораны", dec("10.00")}}));
    // 10.00 USD at 90 is 900.00. The roubles stay under USD and are not added to the rouble
    // report's own sums.
    EXPECT_EQ(usd.spending_rub, (ledger::CategorySums{{"Кафе и рестораны", dec("900.00")}}));
    EXPECT_TRUE(r.missing_rates.empty());
    // RUB stands in the rates at 1 without having been stored, so every valued currency can be
    // looked up the same way.
    EXPECT_EQ(r.rates, (std::map<std::string, Decimal, std::less<>>{{"RUB", dec("1")}, {"USD", dec("90")}}));
    // Currencies in order of first appearance.
    ASSERT_EQ(r.currencies.size(), 2u);
    EXPECT_EQ(r.currencies[0].currency, "RUB");
}

TEST_F(PeriodReport, IncomeKeepsItsSign) {
    // The empty kind replaces the default card_purchase, so the operation is not taken for a
    // purchase.
    op(kCard, march(15), 10000000, "Зачисление зарплаты", "");
    const auto r = report();
    const auto& rub = currency(r, "RUB");
    ASSERT_EQ(rub.income.size(), 1u);
    EXPECT_EQ(rub.income[0].second, dec("100000.00"));
    EXPECT_EQ(rub.income_rub, rub.income);
    EXPECT_TRUE(rub.spending.empty());
}

TEST_F(PeriodReport, CurrencyWithoutRateIsListedOnce) {
    ledger.rate("USD", day::from_ymd(2024, 4, 5), "90");  // only after the period
    op(kDollars, march(3), -2000, "Оплата в STORE A");
    op(kDollars, march(4), -3000, "Оплата в STORE B");
    op(kCard, march(4), -10000, "Оплата в АПТЕКА");
    const auto r = report();
    // The sum in dollars is complete, 20.00 + 30.00 = 50.00, even though it has no rouble value.
    // The rouble list stays empty, which a reader must tell from a value of zero by means of
    // missing_rates.
    const auto& usd = currency(r, "USD");
    EXPECT_EQ(total(usd.spending), dec("50.00"));
    EXPECT_TRUE(usd.spending_rub.empty());
    EXPECT_EQ(r.missing_rates, std::vector<std::string>{"USD"});
    EXPECT_FALSE(r.rates.contains("USD"));
    EXPECT_EQ(r.rates.at("RUB"), dec("1"));
}

TEST_F(PeriodReport, OverrideRatesValueAndFillTheRates) {
    op(kDollars, march(3), -2000, "Оплата в STORE A");
    // No USD rate is stored here, so the given one does all the work: 20.00 × 100 = 2000.00, and
    // the currency is not reported as missing.
    const auto r = report(ledger::RateOverrides{{"USD", dec("100")}});
    EXPECT_EQ(total(currency(r, "USD").spending_rub), dec("2000.00"));
    EXPECT_TRUE(r.missing_rates.empty());
    EXPECT_EQ(r.rates.at("USD"), dec("100"));
}

TEST_F(PeriodReport, GroupsOutsideTheCategoryLists) {
    op(kCard, march(12), -100000, "Перевод себе в другой банк", "transfer_out");  // no second side
    op(kCard, march(15), -90000, "Покупка валюты", "conversion");
    op(kDollars, march(15), 1000, "Зачисление валюты", "conversion");
    op(kEuros, march(20), -5000, "Перевод на вклад", "sweep_to_deposit");
    op(kEuros, march(21), 5000, "Возврат со вклада", "sweep_from_deposit");
    const auto r = report();
    EXPECT_EQ(descriptions(r.unmatched), std::vector<std::string>{"Перевод себе в другой банк"});
    const auto& rub = currency(r, "RUB");
    EXPECT_EQ(rub.unmatched, dec("-1000.00"));
    // Each currency keeps its own side of the exchange: −900.00 in RUB and 10.00 in USD. Net takes
    // in conversions and unmatched transfers alike: −1000.00 − 900.00 = −1900.00.
    EXPECT_EQ(rub.conversions, dec("-900.00"));
    EXPECT_EQ(rub.net, dec("-1900.00"));
    EXPECT_EQ(currency(r, "USD").conversions, dec("10.00"));
    // Deposit moves inside one account: the currency is reported, with nothing in it.
    const auto& eur = currency(r, "EUR");
    EXPECT_TRUE(eur.income.empty() && eur.spending.empty() && eur.outside.empty());
    EXPECT_EQ(eur.net, Decimal());
    EXPECT_EQ(eur.unmatched, Decimal());
    EXPECT_FALSE(r.accounts.contains({"alfa/evro", "EUR"}));
    // The list is sorted by code, not by first appearance: the dollars come on the 15th and the
    // euros on the 20th, yet EUR stands first. EUR is listed although its sums are all empty.
    EXPECT_EQ(r.missing_rates, (std::vector<std::string>{"EUR", "USD"}));  // no rate on the last day
}

TEST_F(PeriodReport, GapsComeFromTheStatements) {
    op(kCard, march(10), -10000, "Оплата в АПТЕКА");
    op(kCard, march(20), -10000, "Оплата в ЛАРЕК");
    const auto r = report();
    // The statement written by flush reaches from the first operation to the last, 10 to 20 March,
    // which leaves a gap on each side. Accounts that have no statement do not appear.
    EXPECT_EQ(r.gaps, (ledger::CoverageGaps{{"t-bank/karta", {{march(1), march(9)}, {march(21), march(31)}}}}));
}

TEST_F(PeriodReport, BadStoredPeriodFromFailsTheReport) {
    op(kCard, march(10), -10000, "Оплата в АПТЕКА");
    ledger.flush();
    // The period is spoiled after flush, which has just written it, and before the book is read.
    // The report must fail as a whole and not treat the statement as absent.
    ledger.sql("UPDATE statement SET period_from = '10.03.2024'");
    book = ledger.book();
    auto r = ledger::report::build(ledger.db(), book, march(1), march(31));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("не дата 10.03.2024: ")) << r.error();
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// The whole history is classified once per book and day: the same report again, a new
// one for another day, and none carried over into a copy of the book.
TEST_F(PeriodReport, WholeHistoryIsKeptPerBookAndDay) {
    // Booked a day later than it was made, so the expected start of the history, 20 February,
    // shows that it is taken from the operation date.
    op(kCard, day::from_ymd(2024, 2, 20), -10000, "Оплата в АПТЕКА").book_date = day::from_ymd(2024, 2, 21);
    op(kCard, march(5), -500000, "Перевод на Текущий", "transfer_out");
    op(kCurrent, march(6), 500000, "Перевод с Карты", "transfer_in");
    ledger.flush();
    book = ledger.book();
    const auto first = ledger::report::whole_history(ledger.db(), book, march(31));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)->start, day::from_ymd(2024, 2, 20));
    EXPECT_EQ((*first)->end, march(31));
    EXPECT_EQ(descriptions((*first)->ops),
              (std::vector<std::string>{"Оплата в АПТЕКА", "Перевод на Текущий", "Перевод с Карты"}));
    // The kept report must equal one built directly for the same days, in groups and in partners,
    // so keeping it changes nothing but the cost.
    const auto direct = ledger::report::build(ledger.db(), book, day::from_ymd(2024, 2, 20), march(31));
    ASSERT_TRUE(direct);
    ASSERT_EQ((*first)->ops.size(), direct->ops.size());
    for (std::size_t i = 0; i < direct->ops.size(); ++i) {
        EXPECT_EQ((*first)->ops[i].group, direct->ops[i].group);
        EXPECT_EQ((*first)->ops[i].pair, direct->ops[i].pair);
    }

    // Equal addresses prove that the same report came back. The comparison is sound because first
    // still holds its report, so the address cannot have been reused for another.
    EXPECT_EQ(ledger::report::whole_history(ledger.db(), book, march(31))->get(), first->get());
    const auto earlier = ledger::report::whole_history(ledger.db(), book, march(5));
    ASSERT_TRUE(earlier);
    EXPECT_NE(earlier->get(), first->get());
    EXPECT_EQ((*earlier)->end, march(5));
    EXPECT_EQ(descriptions((*earlier)->ops), (std::vector<std::string>{"Оплата в АПТЕКА", "Перевод на Текущий"}));

    // The copy loses an operation, so a report carried over from the original would no longer fit
    // it. It asks for 5 March, a day for which the original already has one, and must still get
    // its own.
    ledger::Book copy = book;
    copy.ops.pop_back();
    const auto of_copy = ledger::report::whole_history(ledger.db(), copy, march(5));
    ASSERT_TRUE(of_copy);
    EXPECT_NE(of_copy->get(), earlier->get());
}

// "description: group, category, partner" of each operation of the report.
std::vector<std::string> classified_lines(const ledger::PeriodReport& r) {
    std::vector<std::string> out;
    for (const ledger::LedgerOp& op : r.ops) {
        // "-" means no partner at all. A partner that is set but not found among the report's
        // operations becomes "вне периода" below, which keeps the two situations apart in the
        // expected lines.
        std::string partner = "-";
        for (const ledger::LedgerOp& other : r.ops)
            if (op.pair && other.id == *op.pair) partner = other.description.str();
        if (op.pair && partner == "-") partner = "вне периода";
        out.push_back(op.description.str() + ": " + std::string(ledger::group_text(op.group)) + ", " +
                      op.category.str() + ", " + partner);
    }
    return out;
}

// One outgoing transfer on the last day of March with a partner on either side of the
// month's edge: the whole of March and April pairs it forward (its earlier partner went
// to a transfer of the 28th), while April alone, without the 28th, pairs it back and
// leaves the 2nd of April to other people's money.
TEST_F(PeriodReport, TransferWithPartnersAcrossTheMonthsEdgePairsPerWindow) {
    ledger.account("sber/vklad", "Вклад", "40817810000000000005");
    // All four operations are of 5000.00, so the amounts cannot tell the partners apart and the
    // dates and the window decide.
    op(kCard, march(28), -500000, "Перевод на Текущий 28", "transfer_out");
    op(kCurrent, march(29), 500000, "Перевод с Карты 29", "transfer_in");
    op(kCard, march(31), -500000, "Перевод на Вклад 31", "transfer_out");
    op("40817810000000000005", day::from_ymd(2024, 4, 2), 500000, "Перевод с Карты 2", "transfer_in");
    ledger.flush();
    // One book serves all four windows, so any difference between their lines comes from the dates
    // passed to build.
    book = ledger.book();
    struct Case {
        Day start;
        Day end;
        std::vector<std::string> lines;
    };
    // Transfers have no category, hence the empty place between two commas. For April alone the
    // transfer of the 31st goes to that of the 29th, so the 5000.00 of 2 April is left over and
    // becomes income under "Прочие поступления". For March and April together it is the partner of
    // the 31st.
    const Case cases[] = {
        {march(1),
         march(31),
         {"Перевод на Текущий 28: перевод, , Перевод с Карты 29", "Перевод с Карты 29: перевод, , Перевод на Текущий 28",
          "Перевод на Вклад 31: перевод, , вне периода"}},
        {day::from_ymd(2024, 4, 1),
         day::from_ymd(2024, 4, 30),
         {"Перевод с Карты 2: поступление, Прочие поступления, -"}},
        {march(1),
         day::from_ymd(2024, 4, 30),
         {"Перевод на Текущий 28: перевод, , Перевод с Карты 29", "Перевод с Карты 29: перевод, , Перевод на Текущий 28",
          "Перевод на Вклад 31: перевод, , Перевод с Карты 2", "Перевод с Карты 2: перевод, , Перевод на Вклад 31"}},
        // The 28th and the 2nd are in reach: each of the period's own pairs outside it.
        {march(29), march(31), {"Перевод с Карты 29: перевод, , вне периода", "Перевод на Вклад 31: перевод, , вне периода"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(day::iso(c.start) + " " + day::iso(c.end));
        const auto r = ledger::report::build(ledger.db(), book, c.start, c.end);
        ASSERT_TRUE(r) << r.error();
        // Whole lists are compared, so the order of the operations and the absence of further ones
        // are checked along with the groups.
        EXPECT_EQ(classified_lines(*r), c.lines);
    }
}

}  // namespace
}  // namespace korvelin
