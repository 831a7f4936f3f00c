// The individual investment accounts of the investment screen: this year's
// contributions against the cap, the tax they return and the projection to the end of
// the term, over a ledger with salary and the broker tables beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notation/money.hpp"
#include "tax/calc.hpp"
#include "support/broker_world.hpp"
#include "view/invest_iis.hpp"

namespace korvelin::view::invest_iis {
namespace {

using testing::iso_day;
using testing::must;

// Contract numbers given to the two ledger accounts in SetUp; salary() and op() name an account by
// them.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kUsd = "40817840000000000002";

Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// Keeps the bank ledger and the broker tables in one world. The current day is passed in as text,
// so results don't depend on the clock.
class IisAccountBlock : public ::testing::Test {
protected:
    void SetUp() override {
        ledger().account("t-bank/card", "Карта", kCard).account("t-bank/usd", "Долларовый", kUsd, "USD");
        ledger().party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО Работодатель");
    }
    testing::TestLedger& ledger() { return world_.ledger; }
    // Takes kopecks, while the expected sums are in roubles: 34'800'000 is 348 000.00. The
    // description contains the alias registered in SetUp, which ties the operation to the party
    // whose category is the salary one.
    void salary(const char* contract, const char* day, std::int64_t kopecks) {
        ledger().op(contract, iso_day(day), kopecks, "Зарплата ООО Работодатель");
    }
    // Returns the Result unopened so that a test can expect failure; rows() is the variant that
    // requires success. The ledger is flushed before the book is taken, and the book is taken anew
    // on each call, so operations added between two calls are seen.
    Result<std::vector<records::IisAccountRow>> attempt(const char* today, std::optional<double> rate = 12.0) {
        ledger().flush();
        const ledger::Book book = ledger().book();
        return build(ledger().db(), book, iso_day(today), rate);
    }
    std::vector<records::IisAccountRow> rows(const char* today, std::optional<double> rate = 12.0) {
        return must(attempt(today, rate));
    }
    Decimal salary_of(int year, const char* today) {
        ledger().flush();
        const ledger::Book book = ledger().book();
        return must(year_salary(ledger().db(), book, year, iso_day(today)));
    }
    // Looks up by the displayed name, not by the id given to world_.account(). The reference
    // points into the caller's list, which must outlive it, so don't pass a temporary.
    static const records::IisAccountRow& named(const std::vector<records::IisAccountRow>& list, std::string_view name) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.account == name; });
        if (it == list.end()) throw std::runtime_error("no row " + std::string(name));
        return *it;
    }

    testing::BrokerWorld world_;
};

// Each of the three accounts fails in one way: another type, closed before the day asked, or no
// opening day.
TEST_F(IisAccountBlock, NoOpenAccountGivesNothingAndBuildsNoReport) {
    world_.account("br", "Брокерский", "брокерский", "2024-01-01")
        .account("closed", "Закрытый", "ИИС", "2024-01-01", "2025-01-01")
        .account("undated", "Без даты", "ИИС");
    // The salary report would need the statements: without their table it cannot be built.
    ledger().flush();
    ledger().sql("ALTER TABLE statement RENAME TO statement_gone");
    const auto none = attempt("2025-06-15");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
    // The counter-check: with one open account the same ledger now fails, so the earlier success
    // came from skipping the salary report and not from managing without the table.
    world_.account("open", "ИИС", "ИИС", "2024-01-01");
    EXPECT_FALSE(attempt("2025-06-15"));
}

TEST_F(IisAccountBlock, ContributionsOfTheYearAgainstTheCap) {
    // Five payments of 348 000 make the 1 740 000 net that is grossed up below.
    for (const char* day : {"2025-01-10", "2025-02-10", "2025-03-10", "2025-04-10", "2025-05-10"})
        salary(kCard, day, 34'800'000);
    // Only 300 000 + 200 000 count for "new" in 2025. The dollar, unfinished and INP_MULTI
    // operations are left out, and the 2024 deposit matters only to the whole term.
    world_.account("new", "ИИС новый", "ИИС", "2024-03-01")
        .account("old", "ИИС старый", "ИИС", "2023-05-01")
        .value("new", "2025-06-10", "650000")
        .value("old", "2025-06-10", "10000")
        .op("new", "2024-04-01", "INPUT", "100000")
        .op("new", "2025-02-01", "INPUT", "300000")
        .op("new", "2025-03-01", "INPUT", "200000")
        .op("new", "2025-03-02", "INPUT", "1000", std::nullopt, "EXECUTED", "USD")
        .op("new", "2025-03-03", "INPUT", "7000", std::nullopt, "PROGRESS")
        .op("new", "2025-03-04", "INP_MULTI", "9000")
        .op("old", "2025-04-01", "INPUT", "50000");
    const auto list = rows("2025-06-15");
    ASSERT_EQ(list.size(), 2u);

    const Decimal gross = tax::calc::gross_from_net(dec("1740000"));
    const records::IisAccountRow& row = named(list, "ИИС новый");
    EXPECT_EQ(row.opened, "2024-03-01");
    EXPECT_EQ(row.year, 2025);
    // The contribution is shown whole even above the 400 000 cap; it is the remainder that stops
    // at zero instead of going to -100 000.
    EXPECT_EQ(row.contributed, "500000.00");
    EXPECT_EQ(row.base, "400000.00");
    EXPECT_EQ(row.left, "0.00");
    EXPECT_EQ(row.gross, notation::money_text(gross));
    EXPECT_EQ(row.refund, notation::money_text(tax::calc::marginal_tax(gross, dec("400000"))));
    EXPECT_EQ(row.refund_more, "0.00");
    ASSERT_TRUE(row.term);
    ASSERT_TRUE(row.exempt_from);
    ASSERT_TRUE(row.full_term);
    const records::IisTerm& term = *row.full_term;
    EXPECT_EQ(term.end, *row.exempt_from);
    EXPECT_EQ(term.rate, 12.0);
    EXPECT_EQ(term.value_now, "650000.00");
    // The term counts every year's deposits: 100 000 from 2024 plus 500 000 from 2025.
    EXPECT_EQ(term.as_is.contributed, "600000.00");
    // 2024's 100 000 off a year without salary saves nothing; 2025 counts 400 000 only.
    EXPECT_EQ(term.as_is.refunds, row.refund);
    EXPECT_EQ(term.early_cost, notation::money_text(must(tax::calc::marginal_tax(gross, dec("400000")).add(dec("6500")))));

    const records::IisAccountRow& old = named(list, "ИИС старый");
    EXPECT_EQ(old.contributed, "50000.00");
    // The cap is counted per account: 400 000 - 50 000 is left here although "new" has used up its
    // own. The base stays 400 000 and isn't cut down to the 50 000 paid in.
    EXPECT_EQ(old.left, "350000.00");
    EXPECT_EQ(old.base, "400000.00");
    // Opened in 2023, this account gets no term, and so neither an exemption day nor a projection,
    // even though it has a stored value.
    EXPECT_FALSE(old.term);
    EXPECT_FALSE(old.exempt_from);
    EXPECT_FALSE(old.full_term);
}

TEST_F(IisAccountBlock, EarlierYearsRefundOnTheirOwnSalaryAndEmptyYearsNone) {
    // No deposit falls in 2023, so this salary must not affect the refunds.
    salary(kCard, "2023-03-10", 8'700'000);    // 87 000 net in 2023
    salary(kCard, "2024-03-10", 87'000'000);   // 870 000 net in 2024
    salary(kCard, "2025-03-10", 174'000'000);  // 1 740 000 net so far in 2025
    world_.account("iis", "ИИС", "ИИС", "2024-01-10")
        .value("iis", "2025-06-10", "300000")
        .op("iis", "2024-02-01", "INPUT", "100000")
        .op("iis", "2025-02-01", "INPUT", "150000");
    const auto list = rows("2025-06-15", std::nullopt);
    ASSERT_EQ(list.size(), 1u);
    const Decimal gross_2024 = tax::calc::gross_from_net(dec("870000"));
    const Decimal gross_2025 = tax::calc::gross_from_net(dec("1740000"));
    // Each deposit is set against the gross salary of its own year, and the two refunds are then
    // added. Pooling the years or using the latest salary for both could give another sum.
    const Decimal refunds = must(tax::calc::marginal_tax(gross_2024, dec("100000"))
                                     .add(tax::calc::marginal_tax(gross_2025, dec("150000"))));
    ASSERT_TRUE(list[0].full_term);
    EXPECT_EQ(list[0].full_term->as_is.refunds, notation::money_text(refunds));
    EXPECT_FALSE(list[0].full_term->rate);
    // Without a rate the projection is still built, but the end value stays at the stored 300 000.
    EXPECT_EQ(list[0].full_term->as_is.value_end, "300000.00");

    // Without 2024's deposit that year has no entry, although it had salary.
    world_.ledger.sql("DELETE FROM invest_operation WHERE day = '2024-02-01'");
    const auto later = rows("2025-06-15", std::nullopt);
    EXPECT_EQ(later[0].full_term->as_is.refunds, notation::money_text(tax::calc::marginal_tax(gross_2025, dec("150000"))));
}

// The exemption day needs no stored value, but the projection needs both a value and a term that
// ends after today.
TEST_F(IisAccountBlock, ATermOverOrAnAccountWithoutValueHasNoProjection) {
    world_.account("iis", "ИИС", "ИИС", "2024-01-10").op("iis", "2025-02-01", "INPUT", "1000");
    auto list = rows("2025-06-15");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].exempt_from);
    EXPECT_FALSE(list[0].full_term);  // no stored value
    world_.value("iis", "2025-06-10", "1000");
    list = rows("2025-06-15");
    EXPECT_TRUE(list[0].full_term);
    // The exemption day itself is passed as today, which pins the boundary: on the last day the
    // projection is already gone. The pointer into the old list stays valid during the call, since
    // the list is replaced only after rows() returns.
    list = rows(list[0].exempt_from->c_str());  // the term ends today
    EXPECT_FALSE(list[0].full_term);
}

// The year's salary is 100 000 + 50 000. The dollar payment is left out, and the negative
// correction isn't subtracted, which would give 130 000, although it is put into the salary
// category by hand.
TEST_F(IisAccountBlock, SalaryIsRoubleIncomeUpToToday) {
    salary(kCard, "2025-01-10", 10'000'000);
    salary(kCard, "2025-12-20", 5'000'000);
    salary(kUsd, "2025-02-10", 100'000);
    ledger().op(kCard, iso_day("2025-03-01"), -2'000'000, "Корректировка зарплаты");
    ledger().manual("Корректировка зарплаты", "Зарплата");
    EXPECT_EQ(salary_of(2025, "2025-12-31"), dec("150000"));
    // One day before the December payment, so only January's 100 000 counts.
    EXPECT_EQ(salary_of(2025, "2025-12-19"), dec("100000"));
    EXPECT_EQ(salary_of(2024, "2025-12-19"), dec("0"));
}

// Five copies of a valid deposit, three of them spoiled in one field each, so every condition is
// tested alone. The last copy pays 20 instead of 10, which shows that the survivors are the first
// and the last, in their original order.
TEST_F(IisAccountBlock, DepositsAreExecutedRoubleInputsOnly) {
    store::InvestOperation op;
    op.kind = "INPUT";
    op.state = "EXECUTED";
    op.currency = "RUB";
    op.day = iso_day("2025-01-02");
    op.payment = dec("10");
    std::vector<store::InvestOperation> ops(5, op);
    ops[1].currency = "USD";
    ops[2].state = "PROGRESS";
    ops[3].kind = "INPUT_SWIFT";
    ops[4].payment = dec("20");
    const auto deposits = rub_deposits(ops);
    ASSERT_EQ(deposits.size(), 2u);
    EXPECT_EQ(deposits[0].second, dec("10"));
    EXPECT_EQ(deposits[1].second, dec("20"));
}

}  // namespace
}  // namespace korvelin::view::invest_iis
