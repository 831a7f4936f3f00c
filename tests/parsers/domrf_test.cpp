/*
 * Checks the parser of the current-account statement whose amounts carry their own sign and
 * currency, such as "-2 000,00 RUB". A layout is edited cell by cell, flattened into one list of
 * lines and parsed; the tests then compare fields, operations or the exact error text. Most edits
 * find a cell by its text, so they depend on the wording of the shared fixture. The cases centre
 * on how header values are found beside their labels, when a table row opens and closes, and which
 * amount or kind a row ends up with.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/domrf.hpp"
#include "parsers/format.hpp"
#include "support/days.hpp"
#include "support/domrf_statement.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;
using testing::layout_lines;

using testing::ymd;

Result<statement::Statement> parse_layout(const Layout& layout) { return domrf::parse(layout_lines(layout)); }

TEST(DomrfStatement, ReadsHeaderTableAndTotalsAndReconciles) {
    const auto lines = layout_lines(testing::domrf_statement());
    ASSERT_TRUE(domrf::detect(lines));
    // Goes through the common entry point, so the test also shows that these lines reach the right
    // parser. The result has two layers, an optional around a success or error, and both are
    // asserted before the double dereference below.
    auto parsed = detect_and_parse(lines);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(*parsed) << parsed->error();
    const statement::Statement& st = **parsed;

    EXPECT_EQ(st.bank, "dom-rf");
    EXPECT_EQ(st.contract, "40817810900000054321");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.account_title, "Текущий счёт");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    // The fixture balances: 25000.00 + 60150.75 - 17350.50 = 67800.25. Keep that sum true when
    // changing an amount in it.
    EXPECT_EQ(st.opening->to_string(), "25000.00");
    EXPECT_EQ(st.closing->to_string(), "67800.25");
    EXPECT_EQ(st.footer_income->to_string(), "60150.75");
    EXPECT_EQ(st.footer_expense->to_string(), "17350.50");
    EXPECT_FALSE(st.footer_count || st.balance);

    // A description is the title from the document cell, then a point and a space, then the text
    // of the description column; with no such text the title stands alone, as in "Комиссия". Time
    // is optional per row, and a row without one is still accepted. Plain transfers and salary get
    // no kind in this format.
    testing::expect_operations(
        st, {
                {.date = ymd(2024, 3, 2), .book_date = ymd(2024, 3, 2), .time = "10:15", .amount = "45000.00",
                 .description = "Зачисление. Заработная плата за февраль 2024", .doc_id = "0001"},
                // A one-word document cell: the row's first description line is the title.
                {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .time = "12:40", .amount = "-15300.50",
                 .description = "Оплата по договору. Ежемесячный платёж в счёт погашения по КД №12-345",
                 .kind = statement::OpKind::loan_payment, .doc_id = "0002"},
                {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 10), .time = "00:05", .amount = "150.75",
                 .description = "Капитализация. Начисление процентов на остаток", .kind = statement::OpKind::interest, .doc_id = "0003"},
                // Points at either end of the description are dropped, an initial's among them. The page
                // footer and the next page's headings after "Документ получен через" join nothing.
                {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 15), .time = "18:20", .amount = "-2000.00",
                 .description = "Перевод. Перевод по номеру телефона Иванову И. И", .doc_id = "0004"},
                {.date = ymd(2024, 3, 20), .book_date = ymd(2024, 3, 20), .amount = "15000.00",
                 .description = "Перевод. Входящий перевод СБП", .doc_id = "0005"},
                {.date = ymd(2024, 3, 28), .book_date = ymd(2024, 3, 28), .time = "09:00", .amount = "-50.00",
                 .description = "Комиссия", .doc_id = "0006"},
            });
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

// Each case replaces the description of the 10.03.2024 operation and its sign.
TEST(DomrfKinds, LoanRepaymentAndInterestByDescriptionAndSign) {
    struct Case {
        const char* description;
        const char* amount;
        std::optional<statement::OpKind> kind;
    };
    // The two interest rows with different case show that letter case is ignored. Interest needs a
    // positive amount, while a loan repayment is recognised with either sign.
    const Case cases[] = {
        {.description = "Начисление процентов на остаток", .amount = "+150,75 RUB", .kind = statement::OpKind::interest},
        {.description = "Начисление ПРОЦЕНТОВ на остаток", .amount = "+150,75 RUB", .kind = statement::OpKind::interest},
        {.description = "Начисление процентов на остаток", .amount = "-150,75 RUB", .kind = std::nullopt},
        {.description = "Сумма погашения по КД №1", .amount = "+150,75 RUB", .kind = statement::OpKind::loan_payment},
        {.description = "Сумма погашения по КД №1", .amount = "-150,75 RUB", .kind = statement::OpKind::loan_payment},
        {.description = "Проценты в счёт погашения", .amount = "-150,75 RUB", .kind = std::nullopt},  // no "КД"
        // The loan rule comes first.
        {.description = "погашения процентов по КД", .amount = "+150,75 RUB", .kind = statement::OpKind::loan_payment},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case is required: the edits below look cells up by their
        // original text, which is gone after the first replacement.
        Layout l = testing::domrf_statement();
        testing::replace_cell(l, "Начисление процентов на остаток", c.description);
        testing::replace_cell(l, "+150,75 RUB", c.amount);
        auto st = parse_layout(l);
        ASSERT_TRUE(st) << st.error();
        // Index 2 is the 10.03.2024 row, the one whose cells were replaced.
        EXPECT_EQ(st->operations[2].kind, c.kind) << c.description << " " << c.amount;
    }
}

TEST(DomrfStatement, OneBalanceLineWithTwoValuesGivesBoth) {
    Layout l = testing::domrf_statement();
    testing::remove_cell(l, "Баланс на 31.03.2024");
    testing::remove_cell(l, "67 800,25 RUB");
    // The second value goes to the right on the first balance's line, so a single label now has
    // two values after it. Values are taken in order, the first as opening and the second as
    // closing balance.
    l.push_back({0, 300, 718, "67 800,25 RUB"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->opening->to_string(), "25000.00");
    EXPECT_EQ(st->closing->to_string(), "67800.25");
}

TEST(DomrfStatement, OptionalTitleAndLabelsAfterTheirLines) {
    Layout l = testing::domrf_statement();
    // Label and value are both removed, and parsing must still succeed: the account title is
    // optional, unlike the account number, whose absence is an error.
    testing::remove_cell(l, "Тип счёта");
    testing::remove_cell(l, "Текущий счёт");
    // A label and its value in one line.
    testing::remove_cell(l, "40817810900000054321");
    // A different number is used on purpose, so that the contract can only have come from the
    // label's own line and not from a leftover value cell.
    testing::replace_cell(l, "Номер счёта", "Номер счёта 40817810900000099999");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_FALSE(st->account_title);
    EXPECT_EQ(st->contract, "40817810900000099999");
}

TEST(DomrfStatement, AmountCellNotInRoublesIsIgnoredAndTheLastAmountWins) {
    Layout l = testing::domrf_statement();
    // A second rouble amount on the 10.03.2024 row, further right than the table's text. Both
    // cells qualify, and the later one replaces the earlier: 1.00 instead of 150.75.
    l.push_back({0, 400, cell(l, "0003 Капитализация").top, "+1,00 RUB"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[2].amount.to_string(), "1.00");

    // The extra cell stays where it is and only its currency changes. It no longer counts as an
    // amount, so the row falls back to its own 150.75.
    testing::replace_cell(l, "+1,00 RUB", "+1,00 USD");
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[2].amount.to_string(), "150.75");
}

TEST(DomrfStatement, ClosedRowTakesNothingUntilTheNextDate) {
    Layout l = testing::domrf_statement();
    // The height is taken relative to the row's document cell, so the stray cells follow the row
    // if the fixture is shifted.
    const double closed = testing::cell(l, "0002").top - 40;  // below its "Документ получен через" line
    l.push_back({0, 168, closed, "не из этой операции"});
    // Shaped like a time in the date column, so an open row would take it; the row has to keep
    // 12:40.
    l.push_back({0, 28, closed - 2, "в 23:59"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[1].description,
              "Оплата по договору. Ежемесячный платёж в счёт погашения по КД №12-345");
    EXPECT_EQ(st->operations[1].time, "12:40");
}

TEST(DomrfBalanceValues, OnlyTheFirstFortyLines) {
    std::vector<pdf::TextLine> lines;
    // These fill positions 0 to 39, which puts the label at 40 and its value at 41, both beyond
    // the searched part.
    for (int i = 0; i < 40; ++i) lines.push_back({"строка", 0, 800.0 - i * 10, 28});
    lines.push_back({"Баланс на 01.03.2024", 0, 300, 28});
    lines.push_back({"1,00", 0, 300, 200});
    EXPECT_TRUE(domrf::balance_values(lines).empty());
    // Two lines have to go, not one: the label moves to position 38 and the value to 39, the last
    // one still searched. After a single erase the value would sit at 40, outside the limit.
    lines.erase(lines.begin());
    lines.erase(lines.begin());
    const auto values = domrf::balance_values(lines);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].text, "1,00");
    EXPECT_EQ(domrf::require_value(lines, "Поступления").error(), "в выписке нет: Поступления");
}

// Each entry pairs an edit with the complete message expected. A value is reduced to number
// characters before it is read, so "нет данных" and "—" end as an empty decimal, while "1-2" keeps
// its dash and fails on that character. Table amounts must have two decimals to be recognised at
// all: "+45 000 RUB" is reported as a missing amount, not as an unreadable one.
const std::vector<testing::Mutation>& mutations() {
    using namespace testing;
    static const std::vector<Mutation> all = {
        {"no period line", [](Layout& l) { remove_cell(l, "за период от 01.03.2024 по 31.03.2024"); },
         "в выписке нет: период"},
        {"period line too late",
         [](Layout& l) {
             // The period is looked for only near the top of the statement, and eight extra lines
             // are enough to push it out of reach. The small step in y gives each line its own
             // height just under 805.
             for (int i = 0; i < 8; ++i) l.push_back({0, 28, 805.0 - i * 0.1, "шапка"});
         },
         "в выписке нет: период"},
        {"period without dates",
         [](Layout& l) { replace_cell(l, "за период от 01.03.2024 по 31.03.2024", "за период март 2024"); },
         "нет периода в \"за период март 2024\""},
        {"period day out of range",
         [](Layout& l) {
             // Two digits still fit the pattern of a date, so the period is found and the failure
             // comes from the calendar check instead of the "no period" message.
             replace_cell(l, "за период от 01.03.2024 по 31.03.2024", "за период от 01.03.2024 по 32.03.2024");
         },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"no creation line", [](Layout& l) { remove_cell(l, "Дата и время формирования"); },
         "в выписке нет: Дата и время формирования"},
        {"no account number", [](Layout& l) { remove_cell(l, "Номер счёта"); }, "в выписке нет: Номер счёта"},
        {"creation day out of range", [](Layout& l) { replace_cell(l, "01.04.2024 09:30:15", "31.04.2024 09:30:15"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"no balance lines",
         [](Layout& l) {
             // Both labels have to go, since a single remaining one would still supply a balance
             // value, and the error for the opening balance would not be reached.
             remove_cell(l, "Баланс на 01.03.2024");
             remove_cell(l, "Баланс на 31.03.2024");
         },
         "в выписке нет: входящий баланс"},
        {"opening balance unreadable", [](Layout& l) { replace_cell(l, "25 000,00 RUB", "нет данных"); },
         "не сумма \"нет данных\": Invalid decimal: empty"},
        {"closing balance with three places", [](Layout& l) { replace_cell(l, "67 800,25 RUB", "67 800,255 RUB"); },
         "больше двух знаков после запятой: \"67 800,255 RUB\""},
        {"no income total", [](Layout& l) { remove_cell(l, "Поступления"); }, "в выписке нет: Поступления"},
        {"income total unreadable", [](Layout& l) { replace_cell(l, "60 150,75 RUB", "—"); },
         "не сумма \"—\": Invalid decimal: empty"},
        {"no expense total", [](Layout& l) { remove_cell(l, "Списания"); }, "в выписке нет: Списания"},
        {"expense total unreadable", [](Layout& l) { replace_cell(l, "17 350,50 RUB", "1-2"); },
         "не сумма \"1-2\": Invalid decimal: unknown character"},
        {"amount cell too large", [](Layout& l) { replace_cell(l, "-2 000,00 RUB", "-99 999 999 999 999 999 999,00 RUB"); },
         "не сумма \"99 999 999 999 999 999 999,00\": сумма слишком большая"},
        {"row without amount", [](Layout& l) { replace_cell(l, "+45 000,00 RUB", "+45 000 RUB"); },
         "в выписке нет: сумма операции 02.03.2024"},
        {"row day out of range", [](Layout& l) { replace_cell(l, "20.03.2024", "30.02.2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
    };
    return all;
}

TEST(DomrfErrors, EachBrokenFixtureReachesItsMessage) {
    // This parser needs nothing but the lines, so it is passed as it is, without an adapter.
    testing::expect_each_error(testing::domrf_statement(), mutations(), domrf::parse);
}

}  // namespace
}  // namespace korvelin::parsers
