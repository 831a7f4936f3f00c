// The plan of one payout on a real ledger: envelopes, items, the buffer and savings
// from the balances of the eve, the facts from own transfers after the payout, and the
// status of each line against its plan.
#include "budget/plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "budget/distribution.hpp"
#include "notation/money.hpp"
#include "records/json.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using budget::LineKind;
using budget::LineStatus;
using budget::PeriodPlan;
using budget::PlanLine;
using budget::PlanSalary;
using store::budget::Budget;
using store::budget::BudgetAccount;
using store::budget::BudgetItem;
using store::budget::BudgetMode;
using store::budget::BudgetRole;
using store::budget::PayoutSchedule;
using testing::must;

using testing::ymd;
// For literals in the tests; a text that does not parse is a mistake in the test and not a case to
// handle.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// These are the contract numbers that ledger operations and statements are written under. Budgets
// and plan lines name the same accounts by folder, such as "alfa/food"; the fixture ties the two
// together.
constexpr const char* kSalary = "40817810000000000001";
constexpr const char* kFood = "40817810000000000002";
constexpr const char* kFun = "40817810000000000003";
constexpr const char* kSavings = "40817810000000000004";
constexpr const char* kOther = "40817810000000000005";

// Earlier than every payout in these tests, so each budget row is already in force whichever month
// is planned.
const Day kSince = ymd(2025, 1, 1);

// The amount of an income row is the buffer to be left on the account, not the salary.
BudgetAccount income(std::string buffer) {
    return {"tbank/salary", kSince, BudgetRole::income, std::nullopt, dec(buffer), PayoutSchedule::all()};
}
// The amount is empty for an on-demand envelope, which has nothing to plan; limit and fixed
// envelopes are given one.
BudgetAccount envelope(std::string folder, BudgetMode mode, std::optional<std::string> amount,
                       PayoutSchedule schedule = PayoutSchedule::all()) {
    return {std::move(folder), kSince, BudgetRole::expense, mode,
            amount ? std::optional(dec(*amount)) : std::nullopt, schedule};
}
// Has neither mode nor amount, because the plan for savings is whatever remains after the other
// lines.
BudgetAccount savings() {
    return {"dom/savings", kSince, BudgetRole::savings, std::nullopt, std::nullopt, PayoutSchedule::all()};
}
// Without an account an item still has a plan, but there is no flow to read its fact from.
BudgetItem item(std::string name, std::string amount, PayoutSchedule schedule = PayoutSchedule::all(),
                std::optional<std::string> account = std::nullopt) {
    return {std::move(name), kSince, dec(amount), schedule, std::move(account)};
}

// The account listed here matters: a budget without an income row takes its income account from
// the payout.
budget::Payout payout(Decimal amount, Day day) {
    return {.party = "ООО Ромашка", .accounts = {"tbank/salary"}, .amount = amount, .count = 1,
            .first = day, .last = day, .nominal = day};
}

// Writes a missing value as "null", so that an unknown amount and a real 0.00 can't pass for each
// other in the checks.
std::string money(const std::optional<Decimal>& value) { return value ? notation::money_text(*value) : "null"; }

// Returns the first match, or null; an empty account matches any line of the kind. The pointer
// goes into the plan's own lines, so the plan has to outlive it.
const PlanLine* find_line(const PeriodPlan& plan, LineKind kind, std::string_view account = "") {
    for (const PlanLine& line : plan.lines)
        if (line.kind == kind && (account.empty() || line.account == account)) return &line;
    return nullptr;
}

// A payout of 100 000 on the salary account, an envelope for food and one for fun,
// savings at home; own transfers written on both sides so that they pair.
class BudgetPlanLines : public ::testing::Test {
protected:
    // Each account gets a folder, a title and a contract number. The titles come back in the names
    // of the plan lines, as in "Накопления: Копилка".
    BudgetPlanLines() {
        ledger_.account("tbank/salary", "Зарплатная", kSalary)
            .account("alfa/food", "Еда", kFood)
            .account("ozon/fun", "Развлечения", kFun)
            .account("dom/savings", "Копилка", kSavings)
            .account("sber/other", "Прочий", kOther);
    }

    // A positive amount moves money from the salary account to the given one, a negative amount
    // moves it back. So -150000 for the fun account writes -1500.00 there and +1500.00 on the
    // salary account.
    void transfer(const char* to, Day day, std::int64_t kopecks, const std::string& note = "") {
        const std::string tag = std::string(to) + " " + day::iso(day) + note;
        // Negative whatever the sign passed in, since it is the amount on the side the money
        // leaves; the other side gets its opposite.
        const std::int64_t out = kopecks > 0 ? -kopecks : kopecks;
        const char* from = kopecks > 0 ? kSalary : to;
        const char* into = kopecks > 0 ? to : kSalary;
        ledger_.op(from, day, out, "Перевод на " + tag).kind = statement::OpKind::transfer_out;
        ledger_.op(into, day, -out, "Перевод с " + tag).kind = statement::OpKind::transfer_in;
    }

    // The book is built on the first call and kept for later ones, so a test must write all its
    // transfers, snapshots and statements before its first plan. Anything added afterwards would
    // be missing from the book.
    PeriodPlan plan(const Budget& budget, Day day, const PlanSalary& salary, std::optional<Day> next, Day today) {
        // Comes before the book is built, so that the book is made from the flushed ledger.
        ledger_.flush();
        if (!book_) book_ = ledger_.book();
        return must(budget::plan::build(ledger_.db(), *book_, budget,
                                        budget::PlanSource{"ООО Ромашка", day}, day, salary, next, today));
    }
    // The plan of a payout of `salary` on the 5th of September 2025 made on the 30th,
    // the next payout on the 20th.
    PeriodPlan september(const Budget& budget, std::string salary = "100000") {
        // Today is September 1, so the payout is still ahead: the salary is an estimate and there
        // are no facts yet.
        return plan(budget, ymd(2025, 9, 5), PlanSalary::estimated(dec(salary)), ymd(2025, 9, 20), ymd(2025, 9, 1));
    }

    // Declared before the book, so it is destroyed after it.
    testing::TestLedger ledger_;
    std::optional<ledger::Book> book_;
};

TEST_F(BudgetPlanLines, LimitTopsUpToTheAmountFixedIgnoresTheBalance) {
    struct Case {
        std::optional<std::int64_t> food_balance;  // kopecks on the eve, none: unknown
        BudgetMode mode;
        std::string plan;
        std::string savings;
    };
    // The salary account holds 1000.00 and 5000 stays as the buffer, so 96000 is there to share
    // out. With 5000.00 on the food account a limit of 20000 needs 15000 more, which leaves 81000
    // for savings. With 25000.00 the limit is already met and the plan is zero, not negative. A
    // fixed envelope takes its 20000 in any case, and an unknown balance does not matter to it.
    const std::vector<Case> cases = {
        {500000, BudgetMode::limit, "15000.00", "81000.00"},
        {2500000, BudgetMode::limit, "0.00", "96000.00"},
        {std::nullopt, BudgetMode::limit, "null", "null"},  // nothing to top up from
        {std::nullopt, BudgetMode::fixed, "20000.00", "76000.00"},
        {2500000, BudgetMode::fixed, "20000.00", "76000.00"},
    };
    for (const Case& c : cases) {
        // Every case needs another balance on the food account, so each has a ledger and a book of
        // its own in place of the fixture's.
        testing::TestLedger ledger;
        ledger.account("tbank/salary", "Зарплатная", kSalary).account("alfa/food", "Еда", kFood);
        ledger.snapshot("tbank/salary", ymd(2025, 9, 1), 100000);
        if (c.food_balance) ledger.snapshot("alfa/food", ymd(2025, 9, 1), *c.food_balance);
        const ledger::Book book = ledger.book();
        const Budget budget{{income("5000"), envelope("alfa/food", c.mode, "20000")}, {}};
        const PeriodPlan p = must(budget::plan::build(ledger.db(), book, budget, std::nullopt, ymd(2025, 9, 5),
                                                      PlanSalary::estimated(dec("100000")), std::nullopt,
                                                      ymd(2025, 9, 1)));
        const std::string label = c.food_balance ? std::to_string(*c.food_balance) : "unknown";
        // The envelope, the buffer and the savings, in this order; the savings line is there even
        // though the budget has no savings row.
        ASSERT_EQ(p.lines.size(), 3u) << label;
        EXPECT_EQ(money(p.lines[0].plan), c.plan) << label;
        EXPECT_EQ(p.lines[2].kind, LineKind::savings) << label;
        EXPECT_EQ(money(p.lines[2].plan), c.savings) << label;
    }
}

TEST_F(BudgetPlanLines, SavingsTakeWhatIsLeftAndGoNegative) {
    ledger_.snapshot("tbank/salary", ymd(2025, 9, 1), 100000);
    const Budget budget{{income("5000"), envelope("alfa/food", BudgetMode::fixed, "30000"),
                         envelope("ozon/fun", BudgetMode::fixed, "10000"), savings()},
                        {item("Ипотека", "26562", PayoutSchedule::all(), "sber/other")}};
    PeriodPlan p = september(budget);
    // Envelopes first, then items, the buffer and the savings. The savings plan is 100000 + 1000 -
    // 30000 - 10000 - 26562 - 5000 = 29438.
    ASSERT_EQ(p.lines.size(), 5u);
    EXPECT_EQ(p.lines[3].name, "Буфер на счёте Зарплатная");
    EXPECT_EQ(money(p.lines[3].plan), "5000.00");
    EXPECT_EQ(money(p.lines[3].before), "1000.00");
    EXPECT_EQ(p.lines[4].name, "Накопления: Копилка");
    EXPECT_EQ(p.lines[4].account, "dom/savings");
    EXPECT_EQ(money(p.lines[4].plan), "29438.00");
    EXPECT_EQ(money(p.income_before), "1000.00");
    EXPECT_EQ(p.before_day, ymd(2025, 9, 1));  // today, the payout still ahead
    EXPECT_TRUE(p.has_params);
    EXPECT_TRUE(p.salary_estimated);
    EXPECT_FALSE(p.fact_to);

    // Only the salary drops, by 50000, and the savings plan drops by the same sum to -20562. It is
    // not cut off at zero, so the shortfall stays visible.
    p = september(budget, "50000");
    EXPECT_EQ(money(p.lines[4].plan), "-20562.00");

    // On demand: a line without plan, outside the total.
    const Budget on_demand{{income("5000"), envelope("alfa/food", BudgetMode::on_demand, std::nullopt)}, {}};
    // The envelope takes nothing from the total: 100000 + 1000 - 5000 = 96000 goes to savings.
    p = september(on_demand);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(money(p.lines[0].plan), "null");
    EXPECT_EQ(p.lines[2].name, "Накопления");
    // With no savings row the remainder is still shown, but it belongs to no account and its name
    // carries no title.
    EXPECT_FALSE(p.lines[2].account);
    EXPECT_EQ(money(p.lines[2].plan), "96000.00");
}

TEST_F(BudgetPlanLines, MonthlyRowsBelongToThePayoutBeforeTheirDay) {
    // The envelope is due on the 15th and the item on the last day of a month, so each of the two
    // September payouts gets one of them and not the other.
    const Budget budget{{income("0"), envelope("alfa/food", BudgetMode::fixed, "1000", PayoutSchedule::by_day(15))},
                        {item("Валюта", "500", PayoutSchedule::by_day(31))}};
    const PlanSalary salary = PlanSalary::estimated(dec("1000"));
    PeriodPlan fifth = plan(budget, ymd(2025, 9, 5), salary, ymd(2025, 9, 20), ymd(2025, 9, 1));
    EXPECT_TRUE(find_line(fifth, LineKind::expense, "alfa/food"));
    PeriodPlan twentieth = plan(budget, ymd(2025, 9, 20), salary, ymd(2025, 10, 5), ymd(2025, 9, 1));
    // Counting from September 20, the next 15th is in October, after the payout of the 5th, so the
    // envelope belongs to that payout.
    EXPECT_FALSE(find_line(twentieth, LineKind::expense, "alfa/food"));
    // The 31st of April is its 30th: due on the payout day itself.
    PeriodPlan april = plan(budget, ymd(2025, 4, 30), salary, ymd(2025, 5, 5), ymd(2025, 4, 1));
    ASSERT_TRUE(find_line(april, LineKind::item));
    EXPECT_EQ(money(find_line(april, LineKind::item)->plan), "500.00");
    EXPECT_FALSE(find_line(fifth, LineKind::item));     // due the 30th, after the 20th
    EXPECT_TRUE(find_line(twentieth, LineKind::item));  // due the 30th, before October 5th
    PeriodPlan last = plan(budget, ymd(2025, 9, 5), salary, std::nullopt, ymd(2025, 9, 1));
    EXPECT_TRUE(find_line(last, LineKind::item));  // no next payout known
}

TEST_F(BudgetPlanLines, WithoutIncomeRoleOnlyFactsAndThePayoutsAccount) {
    transfer(kFood, ymd(2025, 9, 6), 1500000);
    // With no income row there is no salary account to plan from, so there are no buffer or
    // savings lines. The envelope's line stays because its transfers can still be counted.
    const Budget budget{{envelope("alfa/food", BudgetMode::fixed, "10000")}, {}};
    const PeriodPlan p = plan(budget, ymd(2025, 9, 5), PlanSalary::received(payout(dec("100000"), ymd(2025, 9, 5))),
                              ymd(2025, 9, 20), ymd(2025, 9, 30));
    EXPECT_FALSE(p.has_params);
    EXPECT_EQ(p.income_account, "tbank/salary");
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].kind, LineKind::expense);
    EXPECT_EQ(money(p.lines[0].fact), "15000.00");
    // Today is well past the next payout, so the facts stop on the eve of that payout, the 19th.
    EXPECT_EQ(p.fact_to, ymd(2025, 9, 19));

    // The same book, but the payout is only expected.
    const PeriodPlan next = plan(budget, ymd(2025, 9, 20), PlanSalary::estimated(dec("1")), std::nullopt, ymd(2025, 9, 1));
    EXPECT_FALSE(next.income_account);  // an expected payout has no accounts to fall back on
}

TEST_F(BudgetPlanLines, BalanceOfTheLastCoveredDayWhenStatementsEndEarlier) {
    // The statement covers September 1 to 3 only, while the eve of the payout is the 9th. The plan
    // then uses the closing balance of the 3rd and reports that day next to it.
    statement::Statement early;
    early.contract = kFood;
    early.currency = "RUB";
    early.period_from = ymd(2025, 9, 1);
    early.period_to = ymd(2025, 9, 3);
    early.created = ymd(2025, 9, 4);
    early.opening = dec("700.00");
    early.closing = dec("650.00");
    early.footer_income = dec("0");
    early.footer_expense = dec("50.00");
    // The one operation accounts for the whole difference between the balances: 700.00 - 50.00 =
    // 650.00, which also agrees with the footer totals.
    statement::ParsedOperation spent;
    spent.date = ymd(2025, 9, 2);
    spent.amount = dec("-50.00");
    spent.description = "Оплата в КАФЕ";
    early.operations.push_back(spent);
    ledger_.statement(early);
    ledger_.op(kFun, ymd(2025, 9, 10), -5000, "Оплата в КИНО");  // statements reach the 9th, no balance

    const Budget budget{{income("0"), envelope("alfa/food", BudgetMode::limit, "1000"),
                         envelope("ozon/fun", BudgetMode::limit, "1000")},
                        {}};
    // The salary is unknown, yet an envelope with a limit can be planned, as it needs only its own
    // balance.
    const PeriodPlan p = plan(budget, ymd(2025, 9, 10), PlanSalary::unknown(), std::nullopt, ymd(2025, 9, 30));
    const PlanLine* food = find_line(p, LineKind::expense, "alfa/food");
    ASSERT_TRUE(food);
    EXPECT_EQ(money(food->before), "650.00");
    EXPECT_EQ(food->before_on, ymd(2025, 9, 3));
    // The limit of 1000 less the 650.00 known from the 3rd.
    EXPECT_EQ(money(food->plan), "350.00");
    const PlanLine* fun = find_line(p, LineKind::expense, "ozon/fun");
    ASSERT_TRUE(fun);
    EXPECT_EQ(money(fun->before), "null");
    EXPECT_FALSE(fun->before_on);
    // An operation by itself gives no balance, so the top-up stays unknown and is not taken to be
    // the full limit.
    EXPECT_EQ(money(fun->plan), "null");
}

TEST_F(BudgetPlanLines, FactsRunFromThePayoutToTheEveOfTheNext) {
    transfer(kFood, ymd(2025, 9, 8), 1000000);
    transfer(kFood, ymd(2025, 9, 15), 500000);
    transfer(kFood, ymd(2025, 9, 22), 300000);  // the next payout's
    const Budget budget{{income("0"), envelope("alfa/food", BudgetMode::fixed, "20000")}, {}};
    // The payout has arrived, which is what makes the plan look for facts at all.
    const PlanSalary salary = PlanSalary::received(payout(dec("100000"), ymd(2025, 9, 5)));
    struct Case {
        Day today;
        Day fact_to;
        std::string fact;
    };
    // The last day counted is today or the eve of the next payout, whichever is earlier, but not
    // before the payout day. On the 10th only the transfer of the 8th counts. On the 25th the end
    // is the 19th, so those of the 8th and the 15th make 15000.00 and that of the 22nd is left
    // out.
    for (const Case& c : {Case{ymd(2025, 9, 10), ymd(2025, 9, 10), "10000.00"},
                          Case{ymd(2025, 9, 25), ymd(2025, 9, 19), "15000.00"},
                          Case{ymd(2025, 9, 4), ymd(2025, 9, 5), "0.00"}}) {  // never before the payout day
        const PeriodPlan p = plan(budget, ymd(2025, 9, 5), salary, ymd(2025, 9, 20), c.today);
        EXPECT_EQ(p.fact_to, c.fact_to) << day::iso(c.today);
        EXPECT_EQ(money(find_line(p, LineKind::expense)->fact), c.fact) << day::iso(c.today);
        // No savings account: the line has no account and nothing flows to it.
        const PlanLine* kept = find_line(p, LineKind::savings);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->name, "Накопления");
        EXPECT_FALSE(kept->account);
        EXPECT_EQ(money(kept->fact), "0.00");
    }
}

TEST_F(BudgetPlanLines, TransfersWithoutALineAreOtherAndOneFlowGoesToOneLine) {
    // This balance is what the buffer's fact grows from, once the transfers of the period are
    // applied to it.
    ledger_.snapshot("tbank/salary", ymd(2025, 9, 1), 10000000);
    transfer(kFood, ymd(2025, 9, 6), 2000000);
    transfer(kOther, ymd(2025, 9, 6), 700000);    // no line: an other line
    transfer(kFun, ymd(2025, 9, 7), -150000);     // back to the income account: counted for fun only
    transfer(kFun, ymd(2025, 9, 7), 40000);
    transfer(kSavings, ymd(2025, 9, 8), 3000000);
    // The envelope and the first item name the same account on purpose: its flow must be counted
    // once.
    const Budget budget{{income("5000"), envelope("alfa/food", BudgetMode::limit, "20000"),
                         envelope("ozon/fun", BudgetMode::on_demand, std::nullopt), savings()},
                        {item("Продукты", "1000", PayoutSchedule::all(), "alfa/food"), item("Наличные", "300")}};
    const PeriodPlan p = plan(budget, ymd(2025, 9, 5), PlanSalary::received(payout(dec("100000"), ymd(2025, 9, 5))),
                              ymd(2025, 9, 20), ymd(2025, 9, 30));
    std::vector<std::string> seen;
    for (const PlanLine& line : p.lines)
        seen.push_back(std::string(budget::line_kind_text(line.kind)) + " " + line.name + " " + money(line.fact));
    // Fun got 400.00 and gave back 1500.00, hence -1100.00. The buffer's fact is the balance of
    // the income account: 100000 - 20000 - 7000 + 1500 - 400 - 30000 = 44100. The payout itself is
    // not written to the ledger here, so it adds nothing. Lines take flows in their order, so the
    // envelope comes before the item.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "expense Еда 20000.00",
                        "expense Развлечения -1100.00",  // on demand: no plan, the fact still taken
                        "item Продукты 0.00",            // the envelope took the account's flow
                        "item Наличные null",            // no account, no fact
                        "buffer Буфер на счёте Зарплатная 44100.00",
                        "savings Накопления: Копилка 30000.00",
                        "other Прочий 7000.00",          // no line for it; none for the income account
                    }));
    // Without a plan there is nothing to compare the fact with, so the line has no status even
    // when it may be checked.
    EXPECT_FALSE(budget::plan::line_status(p.lines[1], true));
    EXPECT_EQ(money(p.lines[1].plan), "null");
    // The food limit has no balance to top up from: no total, no savings plan.
    EXPECT_EQ(money(p.lines[5].plan), "null");
}

TEST_F(BudgetPlanLines, SalaryEstimateByTheDayOfTheMonth) {
    // Two payouts fall on the 5th and one on the 20th, with amounts that differ, so each estimate
    // shows which payout it was taken from.
    const std::vector<budget::Payout> arrived = {payout(dec("50000"), ymd(2025, 8, 5)),
                                                 payout(dec("70000"), ymd(2025, 8, 20)),
                                                 payout(dec("52000"), ymd(2025, 9, 5))};
    // The payout of August 20 is chosen over the later one of September 5, because the day of the
    // month counts first.
    EXPECT_EQ(money(budget::payouts::salary_estimate(arrived, "ООО Ромашка", ymd(2025, 9, 20))), "70000.00");
    // The 10th is 5 days from the 5th and 10 days from the 20th; of the two payouts on the 5th the
    // later gives the amount.
    EXPECT_EQ(money(budget::payouts::salary_estimate(arrived, "ООО Ромашка", ymd(2025, 9, 10))), "52000.00");
    EXPECT_EQ(money(budget::payouts::salary_estimate(arrived, "ООО Ромашка", ymd(2025, 10, 5))), "52000.00");
    // With no day to go by, the latest payout of the party is used.
    EXPECT_EQ(money(budget::payouts::salary_estimate(arrived, "ООО Ромашка", std::nullopt)), "52000.00");
    // Payouts of another party are no basis for an estimate, so there is none.
    EXPECT_EQ(money(budget::payouts::salary_estimate(arrived, "ИП Другой", ymd(2025, 9, 20))), "null");
}

TEST(LineStatusTable, PlanAgainstFactWithinOneUnit) {
    struct Case {
        LineKind kind;
        std::optional<BudgetMode> mode;
        std::optional<std::string> plan;
        std::optional<std::string> fact;
        bool checkable;
        std::string status;  // "-" for none
        std::string remaining;
    };
    using K = LineKind;
    // A fact less than one unit short of the plan is done, with the true rest still reported:
    // 10000 - 9999.50 = 0.50. A fact below one unit counts as nothing paid, so 0.50 is pending and
    // not partial. Going over the plan leaves 0.00, never a negative rest. With a negative plan
    // the direction turns: from 3000 to -3000 there are 6000.00 to go. A missing fact makes the
    // status unknown, but the rest is still counted from zero.
    const std::vector<Case> cases = {
        {K::expense, BudgetMode::fixed, "10000", "9999.50", true, "done", "0.50"},
        {K::expense, BudgetMode::fixed, "10000", "5000", true, "partial", "5000.00"},
        {K::expense, BudgetMode::fixed, "10000", "0.50", true, "pending", "9999.50"},
        {K::expense, BudgetMode::limit, "10000", "12000", true, "done", "0.00"},
        {K::item, std::nullopt, "10000", "-200", true, "pending", "10200.00"},
        {K::expense, BudgetMode::limit, "0.40", "0", true, "done", "0.00"},
        {K::expense, BudgetMode::limit, "0.40", std::nullopt, true, "done", "0.00"},
        {K::expense, BudgetMode::fixed, "1", "0", true, "pending", "1.00"},  // one unit is no longer nothing
        {K::savings, std::nullopt, "-3000", "-3000", true, "done", "0.00"},
        {K::savings, std::nullopt, "-3000", "3000", true, "pending", "6000.00"},
        {K::buffer, std::nullopt, "5000", "100", true, "stays", "null"},
        {K::expense, BudgetMode::limit, std::nullopt, "100", true, "unknown", "null"},
        {K::item, std::nullopt, "-700", std::nullopt, true, "unknown", "700.00"},
        {K::expense, BudgetMode::on_demand, "100", "0", true, "-", "null"},
        {K::other, std::nullopt, std::nullopt, "100", true, "-", "null"},
        {K::expense, BudgetMode::fixed, "10000", "0", false, "-", "null"},
        {K::buffer, std::nullopt, "5000", "100", false, "-", "null"},
    };
    for (const Case& c : cases) {
        PlanLine line;
        line.kind = c.kind;
        line.mode = c.mode;
        // An absent plan or fact stays empty; setting it to zero would turn the unknown cases into
        // done or pending ones.
        if (c.plan) line.plan = dec(*c.plan);
        if (c.fact) line.fact = dec(*c.fact);
        // There may be no status at all, and a status may come without a remaining sum, as for the
        // buffer; the two are checked separately.
        const auto status = budget::plan::line_status(line, c.checkable);
        const std::string label = std::string(budget::line_kind_text(c.kind)) + " " + c.plan.value_or("-") + "/" +
                                  c.fact.value_or("-") + (c.checkable ? "" : " unchecked");
        EXPECT_EQ(status ? std::string(budget::line_status_text(status->status)) : "-", c.status) << label;
        EXPECT_EQ(status ? money(status->remaining) : "null", c.remaining) << label;
    }
}

TEST(DistributionJson, BufferLineStaysWithItsPlanAfter) {
    PlanLine buffer;
    buffer.kind = LineKind::buffer;
    buffer.name = "Буфер на счёте Зарплатная";
    buffer.account = "tbank/salary";
    buffer.amount = dec("5000");
    buffer.before = dec("1234.5");
    buffer.before_on = ymd(2025, 9, 4);
    buffer.plan = dec("5000");
    buffer.fact = dec("4100.25");
    // After is the planned 5000.00 and not before plus plan, which would be 6234.50: the buffer is
    // what stays on the account, not a sum added to it. The whole text is compared, so the order
    // of the keys, the two decimals and the explicit nulls are part of the check.
    EXPECT_EQ(records::to_json(budget::payouts::line_view(buffer, true)),
              R"({"kind":"buffer","name":"Буфер на счёте Зарплатная","account":"tbank/salary","mode":null,)"
              R"("amount":"5000.00","before":"1234.50","before_on":"2025-09-04","plan":"5000.00",)"
              R"("fact":"4100.25","after":"5000.00","status":"stays","remaining":null})");
    // An envelope: after is before + plan; unchecked, no status.
    PlanLine food;
    food.kind = LineKind::expense;
    food.name = "Еда";
    food.account = "alfa/food";
    food.mode = BudgetMode::limit;
    food.amount = dec("20000");
    food.before = dec("5000");
    food.before_on = ymd(2025, 9, 4);
    food.plan = dec("15000");
    // After is 5000 + 15000 = 20000, the full limit. The fact was not set, so it is written as
    // null and not as zero.
    EXPECT_EQ(records::to_json(budget::payouts::line_view(food, false)),
              R"({"kind":"expense","name":"Еда","account":"alfa/food","mode":"limit","amount":"20000.00",)"
              R"("before":"5000.00","before_on":"2025-09-04","plan":"15000.00","fact":null,)"
              R"("after":"20000.00","status":null,"remaining":null})");
}

}  // namespace
}  // namespace korvelin
