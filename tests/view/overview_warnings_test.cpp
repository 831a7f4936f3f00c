/*
 * Pins down the overview's warnings: when each appears, its exact text, the account and days it
 * points to, and its place in the list. Apart from one direct call, the tests set up trouble in a
 * TestLedger and build the whole overview. Comparing the complete list of texts or kinds therefore
 * also proves that nothing else was reported. A final fixture puts all the kinds into one ledger
 * to check their order and the silence about archived accounts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/must.hpp"
#include "view/overview.hpp"
#include "view/overview_warnings.hpp"
#include "view/overview_fixture.hpp"

namespace korvelin {
namespace {

using records::WarningKind;
using testing::dec;
using testing::kCard;
using testing::warning_kinds;
using testing::march;
using testing::must;
using testing::stated;
using testing::TestLedger;

// Keeps the order of the warnings, so a comparison with this list checks sequence and completeness
// as well as wording.
std::vector<std::string> texts(const records::Overview& o) {
    std::vector<std::string> out;
    for (const auto& w : o.warnings) out.push_back(w.text);
    return out;
}

// Today is fixed at 20 March, so a statement up to the 19th is current and one that stops on the
// 5th is stale. The book is read anew on each build, so a test may change the ledger in between.
struct OverviewWarnings : ::testing::Test {
    records::Overview build(Day start = march(1), Day end = march(31)) {
        book = ledger.book();
        return must(view::overview::build(ledger.db(), book, march(20), start, end));
    }
    TestLedger ledger;
    ledger::Book book;
};

TEST_F(OverviewWarnings, MissingRatesNamedInTheSumsOrder) {
    std::vector<records::OverviewWarning> out;
    // With no currencies nothing is added, not even an empty warning. Several currencies share one
    // warning in the order given, and it names no account or days because it concerns none in
    // particular.
    view::overview::warnings::no_rate({}, out);
    EXPECT_TRUE(out.empty());
    view::overview::warnings::no_rate({"EUR", "USD"}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, WarningKind::NoRate);
    EXPECT_EQ(out[0].text, "Нет курса ЦБ: EUR, USD — курсы загружаются с www.cbr.ru при запуске окна, нужна сеть");
    EXPECT_FALSE(out[0].account);
    EXPECT_FALSE(out[0].from);
    EXPECT_FALSE(out[0].to);
}

TEST_F(OverviewWarnings, PendingProposalsCounted) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", march(1), march(19), 100, {{march(2), -100, "Оплата в АПТЕКА"}});
    ledger.category("Аптеки", "spending");
    // A proposed rule and a proposal for a single operation are counted together, giving one
    // warning with the number 2.
    ledger.rule_proposal("Аптеки", "АПТЕКА");
    ledger.op_proposal("Аптеки", "Оплата в АПТЕКА");
    const auto o = build();
    EXPECT_EQ(texts(o), (std::vector<std::string>{
                            "Агент предложил категории: 2 — примените или отклоните в справочнике"}));
    EXPECT_EQ(o.warnings[0].kind, WarningKind::Proposals);
}

TEST_F(OverviewWarnings, NoProposalTableNoWarningAndNoError) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", march(1), march(19), 100);
    // A ledger may lack the table altogether. That has to read as no proposals, and the build must
    // still succeed.
    ledger.sql("DROP TABLE proposal;");
    const auto o = build();
    EXPECT_TRUE(o.warnings.empty());
}

TEST_F(OverviewWarnings, UnmatchedNamesThePeriodAndTheWholeHistory) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", day::from_ymd(2024, 1, 1), march(19), 1000000,
           {{day::from_ymd(2024, 1, 1), -1000, "Перевод себе раз"},
            {day::from_ymd(2024, 2, 10), -1000, "Перевод себе два"},
            {march(10), -1000, "Перевод себе три"}});
    ledger.rule("Свой перевод", "Перевод себе");
    // March holds one of the three transfers. The text gives both numbers, with the long one
    // counted from 1 January, so the reader sees that the trouble is older than the period.
    const auto o = build();
    EXPECT_EQ(texts(o), (std::vector<std::string>{"Свои переводы без второй стороны: 1 за период, 3 с 01.01.2024 — "
                                                  "не хватает выписок другого счёта"}));
}

TEST_F(OverviewWarnings, ManualBalancesAgainstCoveringStatements) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", march(1), march(19), 10000, {{march(5), -3000, "Оплата в АПТЕКА"}});
    // Two separate checks find the same 10.00. Between the entered balances the change is 80.00 -
    // 100.00 = -20.00 while the operations make -30.00. The statements alone put 10 March at
    // 100.00 - 30.00 = 70.00, against the entered 80.00.
    ledger.snapshot("t-bank/rub", march(1), 10000).snapshot("t-bank/rub", march(10), 8000);
    const auto o = build();
    EXPECT_EQ(texts(o), (std::vector<std::string>{
                            "Карта: ручной остаток на 10.03.2024 не сходится с выписками на 10.00 RUB",
                            "Карта: введённый остаток на 10.03.2024 расходится с выписками на 10.00 RUB"}));
    EXPECT_EQ(o.warnings[0].account, "t-bank/rub");
    EXPECT_EQ(o.warnings[1].kind, WarningKind::Snapshot);
}

TEST_F(OverviewWarnings, ManualBalancesWithoutStatementsBetween) {
    ledger.account("t-bank/rub", "Карта", kCard);
    // This statement covers a single day, so the stretch between the entered balances is mostly
    // uncovered. The same 10.00 is then reported as unaccounted for instead of as a mismatch, and
    // the range starts on 2 March, the day after the first entered balance.
    stated(ledger, kCard, "RUB", march(5), march(5), 10000, {{march(5), -3000, "Оплата в АПТЕКА"}});
    stated(ledger, kCard, "RUB", march(15), march(19), 7000);
    ledger.snapshot("t-bank/rub", march(1), 10000).snapshot("t-bank/rub", march(10), 8000);
    const auto o = build();
    ASSERT_FALSE(o.warnings.empty());
    EXPECT_EQ(o.warnings[0].text, "Карта: с 02.03 по 10.03.2024 нет выписок — не учтено 10.00 RUB");
}

TEST_F(OverviewWarnings, EnteredBalanceEqualToTheStatementsGivesNone) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", march(1), march(19), 5000);
    ledger.snapshot("t-bank/rub", march(10), 5000);
    EXPECT_TRUE(build().warnings.empty());
    // The difference is the entered balance minus the stated one, 45.00 - 50.00 = -5.00, so the
    // sign tells which side is lower.
    ledger.snapshot("t-bank/rub", march(10), 4500);
    EXPECT_EQ(texts(build()), (std::vector<std::string>{
                                  "Карта: введённый остаток на 10.03.2024 расходится с выписками на -5.00 RUB"}));
}

TEST_F(OverviewWarnings, GapsInsideTheStatementSpanOnly) {
    ledger.account("t-bank/rub", "Карта", kCard);
    // Both statements state 100.00, so the missing days are the only trouble. The gap runs from
    // the day after the first ends to the day before the second begins, 5 to 9 March.
    stated(ledger, kCard, "RUB", march(1), march(4), 10000);
    stated(ledger, kCard, "RUB", march(10), march(19), 10000);
    const auto o = build(day::from_ymd(2024, 2, 20), march(31));  // also uncovered: 20.02–29.02 and 20.03–31.03
    ASSERT_EQ(o.warnings.size(), 1u);
    const auto& gap = o.warnings[0];
    EXPECT_EQ(gap.kind, WarningKind::Gap);
    EXPECT_EQ(gap.text, "Карта: нет выписок за 05.03–09.03.2024");
    EXPECT_EQ(gap.account, "t-bank/rub");
    // The days are also given as ISO dates apart from the text, which writes them in the Russian
    // order.
    EXPECT_EQ(gap.from, "2024-03-05");
    EXPECT_EQ(gap.to, "2024-03-09");
}

TEST_F(OverviewWarnings, StaleStatementsAndLabelConflicts) {
    ledger.account("t-bank/rub", "Карта", kCard);
    stated(ledger, kCard, "RUB", day::from_ymd(2024, 2, 1), march(5), 10000);
    // "Карта" now names both an account and a party, while "Иван" names only a party and stays out
    // of the warning.
    ledger.party("Карта").party("Иван");
    // The period ends with the statement, yet the account is still stale: staleness is judged
    // against today, 20 March.
    const auto o = build(march(1), march(5));
    EXPECT_EQ(texts(o), (std::vector<std::string>{
                            "Карта: выписки по 05.03.2024",
                            "«Карта» — название и счёта, и стороны: платежи этой стороне считаются своими "
                            "переводами без пары. Переименуйте одно из них в справочнике"}));
    EXPECT_EQ(warning_kinds(o), (std::vector{WarningKind::Stale, WarningKind::LabelConflict}));
    EXPECT_EQ(o.warnings[0].account, "t-bank/rub");
    EXPECT_FALSE(o.warnings[1].account);
}

// One account per kind of trouble, and an archived one that has every kind of its own.
struct OverviewWarningsAll : OverviewWarnings {
    OverviewWarningsAll() {
        ledger.account("a/no-balance", "Без остатка", "40817810000000000001");
        // No opening means no closing either, so this account has no balance to show.
        stated(ledger, "40817810000000000001", "RUB", march(1), march(19), std::nullopt);
        ledger.account("b/manual", "Ручной", "40817810000000000002");
        stated(ledger, "40817810000000000002", "RUB", march(1), march(19), 5000);
        // 45.00 entered against a stated 50.00 gives the balance mismatch. The party added below
        // under this account's name gives the label conflict too.
        ledger.snapshot("b/manual", march(10), 4500);
        ledger.account("c/old", "Старый", "40817810000000000003");
        // The statement stops on 1 March, long before today, which makes the account stale.
        stated(ledger, "40817810000000000003", "RUB", day::from_ymd(2024, 2, 1), march(1), 10000);
        ledger.account("d/usd", "Доллары", "KZ000000000000000004", "USD");
        // No rate is ever stored in this fixture, so these dollars cannot be valued.
        stated(ledger, "KZ000000000000000004", "USD", march(1), march(19), 10000);
        ledger.account("e/gap", "С дырой", "40817810000000000005");
        // The two operations bring 100.00 down to 80.00, where the next statement opens, so only
        // the days 5 to 9 March are amiss. The first one has no second side, and the second gives
        // the proposed rule something to match.
        stated(ledger, "40817810000000000005", "RUB", march(1), march(4), 10000,
               {{march(2), -1000, "Перевод себе"}, {march(3), -1000, "Оплата в АПТЕКА"}});
        stated(ledger, "40817810000000000005", "RUB", march(10), march(19), 8000);
        ledger.rule("Свой перевод", "Перевод себе");
        ledger.category("Аптеки", "spending");
        ledger.rule_proposal("Аптеки", "АПТЕКА");
        ledger.party("Ручной");

        ledger.account("f/archived", "Архивный", "40817810000000000006");
        stated(ledger, "40817810000000000006", "RUB", day::from_ymd(2024, 2, 1), march(1), std::nullopt);
        // 2 March is left uncovered between the two statements, and the last one ends on the 4th,
        // giving a gap and staleness at once.
        stated(ledger, "40817810000000000006", "RUB", march(3), march(4), std::nullopt);
        ledger.snapshot("f/archived", march(1), 100).snapshot("f/archived", march(4), 700);
        // The statements were made without balances, and this gives them all the same one. They
        // then show no change, while the entered balances go from 1.00 to 7.00.
        ledger.sql("UPDATE statement SET opening = 100, closing = 100 WHERE account = 'f/archived';");
    }
};

TEST_F(OverviewWarningsAll, InTheirOrderOfProduction) {
    ledger.sql("UPDATE account SET archived = 1 WHERE folder = 'f/archived';");
    const auto o = build();
    // The order is not account by account: balance trouble comes first across the accounts, then
    // the missing rate, and only then the gap of an account listed earlier than others could be.
    // Position 3 is the rate warning, which belongs to no account and so is skipped below.
    EXPECT_EQ(warning_kinds(o), (std::vector{WarningKind::NoBalance, WarningKind::Snapshot, WarningKind::Stale,
                                     WarningKind::NoRate, WarningKind::Gap, WarningKind::LabelConflict,
                                     WarningKind::Proposals, WarningKind::Unmatched}));
    for (const auto& w : o.warnings) EXPECT_NE(w.account, "f/archived") << w.text;
    EXPECT_EQ(o.warnings[0].account, "a/no-balance");
    EXPECT_EQ(o.warnings[1].account, "b/manual");
    EXPECT_EQ(o.warnings[2].account, "c/old");
    EXPECT_EQ(o.warnings[4].account, "e/gap");
    // Two accounts keep the capital from being complete: one has no balance and one has no rate.
    EXPECT_TRUE(o.capital_complete == false);
}

TEST_F(OverviewWarningsAll, TheArchivedAccountIsWarnedAboutOnlyOnceBroughtBack) {
    // The fixture leaves the account unarchived, so building without the SQL of the previous test
    // is what brings it back. Its three kinds are looked up one by one because their order does
    // not matter here. This also proves that the silence in the previous test comes from the
    // archived flag and not from a lack of trouble.
    const auto o = build();
    std::vector<WarningKind> about_it;
    for (const auto& w : o.warnings)
        if (w.account == "f/archived") about_it.push_back(w.kind);
    EXPECT_FALSE(about_it.empty());
    EXPECT_NE(std::find(about_it.begin(), about_it.end(), WarningKind::Stale), about_it.end());
    EXPECT_NE(std::find(about_it.begin(), about_it.end(), WarningKind::Gap), about_it.end());
    EXPECT_NE(std::find(about_it.begin(), about_it.end(), WarningKind::Snapshot), about_it.end());
}

}  // namespace
}  // namespace korvelin
