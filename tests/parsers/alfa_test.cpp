/*
 * Checks the alfa statement parser on made-up page layouts, which are lists of text cells with a
 * page and a position. A test takes the well-formed fixture, changes some cells, turns the layout
 * into text lines and parses them, then compares the fields or the error. The unchanged fixture
 * also goes through detection, and its totals are reconciled with its operations. The small text
 * helpers are tested directly, and a table of single changes ties each kind of broken statement to
 * its exact message.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/alfa.hpp"
#include "statement/op_kind.hpp"
#include "support/alfa_statement.hpp"
#include "support/days.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using kind = statement::OpKind;

using testing::cell;
using testing::Layout;
using testing::layout_lines;
using testing::Mutation;
using testing::remove_cell;
using testing::replace_cell;

using testing::ymd;

// Calls the parser directly, without the detection step, and passes its Result on so that a test
// can print or compare the error.
Result<statement::Statement> parse_layout(const Layout& layout) { return alfa::parse(layout_lines(layout)); }

TEST(AlfaStatement, ReadsHeaderSummaryAndEveryOperationAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::alfa_statement(), alfa::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "alfa");
    EXPECT_EQ(st.contract, "40817810104560012345");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    EXPECT_EQ(st.opening->to_string(), "8000.00");
    EXPECT_EQ(st.closing->to_string(), "45433.30");
    EXPECT_EQ(st.footer_income->to_string(), "62812.45");
    EXPECT_EQ(st.footer_expense->to_string(), "25379.15");
    // One check for three optional fields: it fails if any of them is set, as this statement
    // provides none of them.
    EXPECT_FALSE(st.footer_count || st.account_title || st.balance);

    testing::expect_operations(st, testing::alfa_operations());
    // The list holds disagreements, so empty means that the figures fit: 8000.00 + 62812.45 -
    // 25379.15 = 45433.30.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(AlfaStatement, CardPhraseGivesCardPurchaseAndDay) {
    Layout l = testing::alfa_statement();
    // A card phrase wins over interest; any masked card keeps its last four characters.
    replace_cell(l, "Выплата процентов на остаток по счету",
                 "Выплата процентов Операция по карте: 5500XXXXXXXX98Ж7, на сумму: 312.45 RUR, дата совершения "
                 "операции: 29.02.24");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // The last of the fixture's nine operations, the interest row whose text was replaced above.
    const statement::ParsedOperation& op = st->operations[8];
    // Four characters, not four bytes: Ж takes two bytes in UTF-8, so a cut by bytes would give
    // "8Ж7".
    EXPECT_EQ(op.card, "98Ж7");
    EXPECT_EQ(op.kind, kind::card_purchase);
    // The day comes from the phrase, its two-digit year 24 read as 2024, while the row's own
    // posting day stays in book_date.
    EXPECT_EQ(op.date, ymd(2024, 2, 29));
    EXPECT_EQ(op.book_date, ymd(2024, 3, 31));
    EXPECT_EQ(op.op_currency, "RUB");
}

TEST(AlfaStatement, TableStartsUnderItsColumnHeader) {
    Layout l = testing::alfa_statement();
    // A cell is page, x, top and text. Both added dates look like the start of an operation, and
    // only their place relative to the column header keeps them from raising the count above nine.
    l.push_back({0, 27.2, 620, "15.03.2024"});   // in the summary, before the table
    l.push_back({1, 27.2, 799, "16.03.2024"});   // on the repeated column header's row
    l.push_back({0, 520, 470, "стр. 1"});        // right of 480, not an amount
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 9u);
    // The page number text must not end up in an operation: neither the amount nor the description
    // of this one may take it in.
    EXPECT_EQ(st->operations[3].amount.to_string(), "-20000.00");
    EXPECT_EQ(st->operations[3].description, "Перевод между своими счетами");
}

TEST(AlfaHelpers, LastCharsAndCurrency) {
    EXPECT_EQ(alfa::last_chars("220015******1234", 4), "1234");
    // Five letters but ten bytes, so this fails if the count is taken in bytes. A text shorter
    // than the count, as in the next check, comes back whole.
    EXPECT_EQ(alfa::last_chars("карта", 4), "арта");
    EXPECT_EQ(alfa::last_chars("12", 4), "12");
    EXPECT_EQ(alfa::last_chars("", 4), "");
    EXPECT_EQ(alfa::normalise_currency("RUR"), "RUB");
    // Each occurrence is replaced, not just a text that equals RUR as a whole.
    EXPECT_EQ(alfa::normalise_currency("RURRUR"), "RUBRUB");
    EXPECT_EQ(alfa::normalise_currency("USD"), "USD");
}

TEST(AlfaHelpers, LabelledAmountNeedsTheRurSuffix) {
    // A TextLine is text, page, y and x, unlike a layout cell, which starts with the page. The
    // amount may stand in its own cell to the right of the label or in the label's cell, as with
    // the third label here.
    const std::vector<pdf::TextLine> lines = {
        {"Входящий остаток", 0, 700, 27.2}, {"-1 000,50 RUR", 0, 700, 188.3},
        {"Расходы", 0, 690, 27.2},          {"1 000,50", 0, 690, 188.3},
        {"Поступления 2 000,00 RUR", 0, 680, 27.2},
    };
    EXPECT_EQ(alfa::labelled_amount(lines, "Входящий остаток")->to_string(), "-1000.50");
    EXPECT_EQ(alfa::labelled_amount(lines, "Поступления")->to_string(), "2000.00");
    // An amount without RUR counts as absent, not as malformed, so the message is the same as for
    // a label that does not occur at all.
    EXPECT_EQ(alfa::labelled_amount(lines, "Расходы").error(), "в выписке нет: Расходы");
    EXPECT_EQ(alfa::labelled_amount(lines, "Исходящий остаток").error(), "в выписке нет: Исходящий остаток");
}

// Each entry has a name, one change to the layout and the whole expected message. A value without
// the expected form often counts as missing: an account number in groups gives the same message as
// one with dashes. A value with the right form but impossible content, such as 31.04.2024, is
// quoted back with the reason.
std::vector<Mutation> alfa_mutations() {
    return {
        {"no period", [](Layout& l) { remove_cell(l, "За период с 01.03.2024 по 31.03.2024"); },
         "в выписке нет: период"},
        {"period in words", [](Layout& l) { replace_cell(l, "За период с 01.03.2024 по 31.03.2024", "За период март 2024"); },
         "нет периода в \"За период март 2024\""},
        {"period end out of range",
         [](Layout& l) { replace_cell(l, "За период с 01.03.2024 по 31.03.2024", "За период с 01.03.2024 по 31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"no account number", [](Layout& l) { remove_cell(l, "Номер счета"); }, "в выписке нет: Номер счета"},
        {"account number in groups",
         [](Layout& l) { replace_cell(l, "40817810104560012345", "40817 810 1 0456 0012345"); },
         "в выписке нет: номер счёта"},
        {"account number with dashes",
         [](Layout& l) { replace_cell(l, "40817810104560012345", "40817-810-1-0456-0012345"); },
         "в выписке нет: номер счёта"},
        {"no creation date", [](Layout& l) { remove_cell(l, "Дата формирования"); }, "в выписке нет: Дата формирования"},
        {"creation date past the first 60 lines",
         [](Layout& l) {
             // Label and date move together and keep their heights, so they still form a pair on
             // one row. It is only their distance from the start of the statement that hides them.
             cell(l, "Дата формирования").page = 2;
             cell(l, "01.04.2024").page = 2;
         },
         "в выписке нет: Дата формирования"},
        {"creation date out of range", [](Layout& l) { replace_cell(l, "01.04.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"opening without RUR", [](Layout& l) { replace_cell(l, "8 000,00 RUR", "8 000,00"); },
         "в выписке нет: Входящий остаток"},
        {"no closing", [](Layout& l) { remove_cell(l, "Исходящий остаток"); }, "в выписке нет: Исходящий остаток"},
        {"no income", [](Layout& l) { remove_cell(l, "Поступления"); }, "в выписке нет: Поступления"},
        {"expense in roubles by name", [](Layout& l) { replace_cell(l, "25 379,15 RUR", "25 379,15 руб."); },
         "в выписке нет: Расходы"},
        {"opening too large", [](Layout& l) { replace_cell(l, "8 000,00 RUR", "99999999999999999999,00 RUR"); },
         "не сумма \"99999999999999999999,00\": сумма слишком большая"},
        {"operation amount too large",
         [](Layout& l) { replace_cell(l, "-20 000,00 RUR", "-99999999999999999999,00 RUR"); },
         "не сумма \"-99999999999999999999,00 RUR\": сумма слишком большая"},
        {"posting day out of range", [](Layout& l) { replace_cell(l, "10.03.2024", "30.02.2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"purchase amount with three places",
         [](Layout& l) {
             // A third decimal place is refused, not rounded: 12.505 becomes neither 12.50 nor
             // 12.51.
             replace_cell(l, testing::kAlfaDollarPhrase,
                          "Операция по карте: 220015******1234, на сумму: 12.505 USD, дата совершения операции: 01.03.24");
         },
         "больше двух знаков после запятой: \"12.505\""},
        {"purchase day out of range",
         [](Layout& l) {
             // The phrase has 31.04.24 and the message 31.04.2024, so the year is widened to four
             // digits before the day is checked against the calendar.
             replace_cell(l, testing::kAlfaDollarPhrase,
                          "Операция по карте: 220015******1234, на сумму: 12.50 USD, дата совершения операции: 31.04.24");
         },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"amount on the row below", [](Layout& l) { cell(l, "-99,00 RUR").top = 760; },
         "в выписке нет: сумма операции 25.03.2024"},
    };
}

TEST(AlfaErrors, EachBrokenFixtureReachesItsMessage) {
    // Starts from the same fixture that parses without error in the first test, so a failure here
    // comes from the entry's own change.
    testing::expect_each_error(testing::alfa_statement(), alfa_mutations(), alfa::parse);
}

}  // namespace
}  // namespace korvelin::parsers
