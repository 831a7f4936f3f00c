/*
 * Checks the parser of a tenge statement that prints turnovers and an operation count but no
 * balances. Layouts are edited cell by cell, flattened into lines and parsed, and the outcome is
 * compared field by field or by its error text. Much of the work lies in the purpose text: it
 * decides the kind of the operation and may carry card data that overrides the operation's day.
 * The other tests fix how a header value is matched to its label and what a totals line in the
 * middle of the table does.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "parsers/freedom.hpp"
#include "support/days.hpp"
#include "support/freedom_statement.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using pdf::TextLine;
using testing::Layout;
using testing::layout_lines;

using testing::ymd;

Result<statement::Statement> parse_layout(const Layout& layout) { return freedom::parse(layout_lines(layout)); }

TEST(FreedomStatement, ReadsHeaderTableAndTotalsAndReconciles) {
    const auto lines = layout_lines(testing::freedom_statement());
    ASSERT_TRUE(freedom::detect(lines));
    // Parsing runs through the common entry point. The outer layer tells whether the lines were
    // recognised, the inner one whether parsing succeeded, hence two assertions and a double
    // dereference.
    auto parsed = detect_and_parse(lines);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(*parsed) << parsed->error();
    const statement::Statement& st = **parsed;

    EXPECT_EQ(st.bank, "freedom");
    EXPECT_EQ(st.contract, "KZ12551B000012345678");
    EXPECT_EQ(st.currency, "KZT");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    // The printed count equals the eight operations listed below, so adding a row to the fixture
    // means changing its count line and a turnover as well.
    EXPECT_EQ(st.footer_count, 8u);
    EXPECT_EQ(st.footer_expense->to_string(), "151825.00");
    EXPECT_EQ(st.footer_income->to_string(), "476137.33");
    // With no opening or closing balance there is nothing to derive a balance from, so only the
    // turnovers and the count are left to compare.
    EXPECT_FALSE(st.opening || st.closing || st.account_title || st.balance);

    // The first row shows the two dates apart: the operation day 28.02.2024 comes from the purpose
    // and lies before the period, while the booking day is the table's. Its amount is in the
    // account currency, and 12.50 USD is kept separately. Of the masked card number the last four
    // digits are stored.
    testing::expect_operations(
        st,
        {
            // The card data inside the purchase's purpose: its own day, card, amount and currency.
            {.date = ymd(2024, 2, 28), .book_date = ymd(2024, 3, 1), .amount = "-5625.00",
             .description = "Покупка в магазине TESTSHOP Дата транзакции: 28.02.2024 Номер карты: 400000******1234 Сумма транзакции: "
                            "12.50 USD",
             .card = "1234", .kind = statement::OpKind::card_purchase, .doc_id = "100001", .op_amount = "12.50", .op_currency = "USD"},
            {.date = ymd(2024, 3, 3), .book_date = ymd(2024, 3, 3), .amount = "350000.00",
             .description = "Зачисление заработной платы за февраль 2024", .kind = statement::OpKind::other, .doc_id = "100002"},
            {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .amount = "-100000.00",
             .description = "Прием вклада по договору №15", .kind = statement::OpKind::sweep_to_deposit, .doc_id = "100003"},
            {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 10), .amount = "-45000.00",
             .description = "Конвертация KZT в USD по курсу 450.00", .kind = statement::OpKind::conversion, .doc_id = "100004"},
            {.date = ymd(2024, 3, 12), .book_date = ymd(2024, 3, 12), .amount = "5625.00",
             .description = "Возврат покупки TESTSHOP", .kind = statement::OpKind::refund, .doc_id = "100005"},
            // The purpose runs on across the page, past the repeated headings.
            {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 15), .amount = "20000.00",
             .description = "Перевод собственных средств со счета в другом банке (KZ98765B000000000001)",
             .kind = statement::OpKind::transfer_from_other_bank, .doc_id = "100006"},
            {.date = ymd(2024, 3, 20), .book_date = ymd(2024, 3, 20), .amount = "100512.33",
             .description = "Выплата вклада по договору №15", .kind = statement::OpKind::sweep_from_deposit, .doc_id = "100007"},
            // Lines after the totals ("Тестов Т. Т." at x 320) join nothing.
            {.date = ymd(2024, 3, 25), .book_date = ymd(2024, 3, 25), .amount = "-1200.00",
             .description = "Transfer of own funds to card", .kind = statement::OpKind::own_transfer, .doc_id = "100008"},
        });
    // Expenses are 5625.00 + 100000.00 + 45000.00 + 1200.00 = 151825.00 and incomes 350000.00 +
    // 5625.00 + 20000.00 + 100512.33 = 476137.33, as printed.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(FreedomKinds, ByPurposePrefix) {
    // Deposit rules look at the start of the text, so a leading space gives other, but "Покупка"
    // and "Возврат" are found further in too. A refund wins over a purchase when both words occur.
    // Letter case matters: "покупка" is not a purchase. No match, or an empty text, gives other
    // and not an empty kind.
    const std::pair<const char*, const char*> cases[] = {
        {"Прием вклада №1", "sweep_to_deposit"},
        {"Выплата вклада №1", "sweep_from_deposit"},
        {"Конвертация USD", "conversion"},
        {"Зачисление проданой валюты", "conversion"},
        {"Зачисление проданной валюты", "other"},  // matched with a single н only
        {"Зачисление купленной валюты", "conversion"},
        {"Transfer of own funds", "own_transfer"},
        {"Перевод собственных средств со счёта", "transfer_from_other_bank"},
        {"Возврат покупки", "refund"},
        {"Покупка и Возврат", "refund"},
        {"Оплата: Покупка", "card_purchase"},
        {"покупка в магазине", "other"},
        {" Прием вклада", "other"},
        {"", "other"},
    };
    for (const auto& [description, kind] : cases) 
        EXPECT_EQ(statement::op_kind_text(freedom::operation_kind(description)), kind) << description;
}

TEST(FreedomStatement, CardDataFromAnyPurposeAndShortCardNumbers) {
    Layout l = testing::freedom_statement();
    // Tests the loosest accepted form of the card data: no space after the first two colons, a
    // card number shorter than four digits, which is kept whole, and an amount with one decimal,
    // read as 5.50.
    testing::replace_cell(l, "Возврат покупки TESTSHOP",
                          "Возврат покупки Дата транзакции:11.03.2024 Номер карты:123 Сумма транзакции: 5.5 EUR");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // Index 4 is the row booked on 12.03.2024. Its kind remains refund, as the card data changes
    // the day, card and original amount but not the kind.
    const auto& op = st->operations[4];
    EXPECT_EQ(op.kind, statement::OpKind::refund);
    EXPECT_EQ(op.date, ymd(2024, 3, 11));
    EXPECT_EQ(op.book_date, ymd(2024, 3, 12));
    EXPECT_EQ(op.card, "123");
    EXPECT_EQ(op.op_amount->to_string(), "5.50");
    EXPECT_EQ(op.op_currency, "EUR");
}

TEST(FreedomStatement, TotalsBeforeTheTableEndLoseTheRowsAfterThem) {
    Layout l = testing::freedom_statement();
    // Put near the top of page 1, this line looks like the totals under the table, so the table is
    // taken to end here with the three rows read so far.
    l.push_back({1, 30, 790, "Кредит: 1 234 567.89"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations.size(), 3u);
    // Later totals lines are still read: the last "Кредит:" wins.
    EXPECT_EQ(st->footer_income->to_string(), "476137.33");
    EXPECT_EQ(st->footer_count, 8u);

    // With the fixture's own credit line gone, the inserted one is the only source left. The
    // spaces between its thousands are dropped: 1 234 567.89 becomes 1234567.89.
    testing::remove_cell(l, "Кредит: 476 137.33");
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->footer_income->to_string(), "1234567.89");
}

TEST(FreedomFieldValue, OneOfTheNextTwoLinesOnTheLabelsRow) {
    // The order in the list matters here, not just the heights. After "Счет" the second line is 1
    // away in y and counts as the same row. After "Валюта" the two lines looked at are 10 lower,
    // and "KZT", though at the right height, is third and therefore not reached.
    const std::vector<TextLine> lines = {
        {"Счет", 0, 700, 30}, {"x", 0, 690, 100}, {"KZ1", 0, 701, 150}, {"Валюта", 0, 680, 30},
        {"a", 0, 670, 100}, {"b", 0, 670, 110}, {"KZT", 0, 680, 150},
    };
    // The index is built from these same lines and has to be used with them, since the lookup goes
    // on from the label to the lines that follow it.
    const auto head = freedom::head_index(lines);
    EXPECT_EQ(*freedom::field_value(head, lines, "Счет"), "KZ1");
    EXPECT_EQ(freedom::field_value(head, lines, "Валюта").error(), "в выписке нет: Валюта");
    EXPECT_EQ(freedom::field_value(head, lines, "Клиент").error(), "в выписке нет: Клиент");
}

// Each entry names an edit and the exact message it must produce. Amounts may have spaces between
// thousands, but the operation count may not: "1 234" is refused, and so is "8.00". The creation
// day is the one date written year first, so a day-first date there is an error of form and not of
// the calendar.
const std::vector<testing::Mutation>& mutations() {
    using namespace testing;
    static const std::vector<Mutation> all = {
        {"no period",
         [](Layout& l) {
             // The message quotes the heading lines joined by spaces, because the period is
             // searched for in that joined text. Any change to the fixture's heading cells
             // therefore changes the expected text below.
             replace_cell(l, "Выписка по текущему счету за период с 01.03.2024 по 31.03.2024",
                          "Выписка по текущему счету за март");
         },
         "нет периода в \"АО «Фридом Банк Казахстан» БИН 000000000000, г. Алматы Выписка по текущему счету за март "
         "Создано в 2024-04-01 10:22:33 Клиент Тестов Тест Тестович Счет KZ12551B000012345678 Валюта\""},
        {"period day out of range",
         [](Layout& l) {
             replace_cell(l, "Выписка по текущему счету за период с 01.03.2024 по 31.03.2024",
                          "Выписка по текущему счету за период с 01.03.2024 по 31.04.2024");
         },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"no creation label", [](Layout& l) { remove_cell(l, "Создано в"); }, "в выписке нет: Создано в"},
        {"creation value off the row", [](Layout& l) { cell(l, "2024-04-01 10:22:33").top = 760; },
         "в выписке нет: Создано в"},
        {"creation day unreadable", [](Layout& l) { replace_cell(l, "2024-04-01 10:22:33", "01.04.2024 10:22:33"); },
         "не дата \"01.04.2024 10:22:33\": недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {"no account", [](Layout& l) { remove_cell(l, "Счет"); }, "в выписке нет: Счет"},
        {"no currency", [](Layout& l) { remove_cell(l, "KZT"); }, "в выписке нет: Валюта"},
        {"count with a space", [](Layout& l) { replace_cell(l, "Операции: 8", "Операции: 1 234"); },
         "\"Операции: 1 234\": invalid digit found in string"},
        {"count too large", [](Layout& l) { replace_cell(l, "Операции: 8", "Операции: 99999999999999999999"); },
         "\"Операции: 99999999999999999999\": number too large to fit in target type"},
        {"count with kopecks", [](Layout& l) { replace_cell(l, "Операции: 8", "Операции: 8.00"); },
         "\"Операции: 8.00\": invalid digit found in string"},
        {"debit total too large", [](Layout& l) { replace_cell(l, "Дебет: 151 825.00", "Дебет: 99999999999999999999.00"); },
         "не сумма \"99999999999999999999.00\": сумма слишком большая"},
        {"row amount unreadable", [](Layout& l) { replace_cell(l, "-45 000.00", "-45 000.005"); },
         "больше двух знаков после запятой: \"-45 000.005\""},
        {"row day out of range", [](Layout& l) { replace_cell(l, "12.03.2024", "31.02.2024"); },
         "не дата \"31.02.2024\": такого дня нет в календаре"},
        {"row without amount", [](Layout& l) { remove_cell(l, "-1 200.00"); },
         "в выписке нет: сумма операции 25.03.2024"},
        {"card day out of range",
         [](Layout& l) {
             // The row's own date stays valid, so this error can come only from the day inside the
             // purpose.
             replace_cell(l, "Дата транзакции: 28.02.2024 Номер карты:", "Дата транзакции: 30.02.2024 Номер карты:");
         },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"card amount with three places",
         [](Layout& l) {
             // Only "12.505" is quoted in the message, as the currency has already been split off
             // when the amount is read.
             replace_cell(l, "400000******1234 Сумма транзакции: 12.50 USD", "400000******1234 Сумма транзакции: 12.505 USD");
         },
         "больше двух знаков после запятой: \"12.505\""},
    };
    return all;
}

TEST(FreedomErrors, EachBrokenFixtureReachesItsMessage) {
    // The parser takes the flattened lines directly, so no wrapper is needed to run it over the
    // table.
    testing::expect_each_error(testing::freedom_statement(), mutations(), freedom::parse);
}

}  // namespace
}  // namespace korvelin::parsers
