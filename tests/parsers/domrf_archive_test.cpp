/*
 * Checks the archive-format statement parser end to end on a laid-out fixture, and its row, date,
 * balance and amount helpers on small hand-made input. A test takes a layout, edits cells by their
 * text, turns it into three line lists (the whole page, the debit band, the credit band) and
 * compares the resulting statement or the exact error message. The text comes from the first list,
 * while the two bands decide whether an amount is an expense or an income. Reconciling the parsed
 * operations with the printed totals then shows whether an edit has broken the arithmetic. The
 * broken layouts sit in one table of mutations, which the shared error check runs.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/common.hpp"
#include "parsers/domrf_archive.hpp"
#include "support/days.hpp"
#include "support/domrf_archive_statement.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using pdf::TextLine;
using testing::Layout;

using testing::ymd;

// All three lists must come from the same layout, because the parser matches a row to a digit in
// the debit or credit list by page and height. Lists from different layouts would give wrong signs
// or a missing column error.
Result<statement::Statement> parse_layout(const Layout& layout) {
    const testing::ArchiveLines lines = testing::archive_lines(layout);
    return domrf_archive::parse(lines.all, lines.debit, lines.credit);
}

// The same from the laid-out lines, one cell each, for the shared error table.
Result<statement::Statement> parse_laid_out(Lines lines) {
    Layout layout;
    // A text line holds text, page, y, x, while a layout cell takes page, x, y, text, so the
    // fields are passed by name in the other order. Swapping x and y would still compile, as both
    // are numbers.
    for (const TextLine& line : lines) layout.push_back({line.page, line.x, line.y, line.text});
    return parse_layout(layout);
}

TEST(DomrfArchiveStatement, ReadsHeaderTableAndTotalsAndReconciles) {
    const testing::ArchiveLines lines = testing::archive_lines(testing::domrf_archive_statement());
    // Detection gets the full lines only; the bands matter just for parsing.
    ASSERT_TRUE(domrf_archive::detect(lines.all));
    auto parsed = domrf_archive::parse(lines.all, lines.debit, lines.credit);
    ASSERT_TRUE(parsed) << parsed.error();
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "dom-rf");
    EXPECT_EQ(st.contract, "40817810500000012345");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    // The fixture's numbers close on each other: 12500.00 + 30291.10 - 10300.00 = 32491.10. A
    // changed amount in the fixture needs the matching total and closing balance changed too, or
    // the reconciliation at the end of this test fails.
    EXPECT_EQ(st.opening->to_string(), "12500.00");
    EXPECT_EQ(st.closing->to_string(), "32491.10");
    EXPECT_EQ(st.footer_expense->to_string(), "10300.00");
    EXPECT_EQ(st.footer_income->to_string(), "30291.10");
    // These fields stay empty for this format, so a caller has to cope with a statement that has
    // no creation day, operation count, account title or balance.
    EXPECT_FALSE(st.created || st.footer_count || st.account_title || st.balance);

    // Amounts are printed without a sign in the layout, so the minus comes from the debit band.
    // The kind depends on the band as well: the first row mentions СБП but is a debit, hence
    // transfer_out, while the third is a credit and becomes sbp_in. The last two rows match no
    // rule and keep an empty kind.
    testing::expect_operations(
        st, {
                {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .amount = "-1500.00",
                 .description = "Перевод средств по СБП Иванову И. И.", .kind = statement::OpKind::transfer_out, .doc_id = "1001"},
                {.date = ymd(2024, 3, 7), .book_date = ymd(2024, 3, 7), .amount = "30000.00",
                 .description = "Перевод заработной платы по реестру за февраль 2024", .kind = statement::OpKind::transfer_in,
                 .doc_id = "1002"},
                {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 10), .amount = "250.00",
                 .description = "Перевод через СБП от Петрова П.", .kind = statement::OpKind::sbp_in, .doc_id = "1003"},
                {.date = ymd(2024, 3, 12), .book_date = ymd(2024, 3, 12), .amount = "-8000.00",
                 .description = "Списание в счёт погашения КД №77 от 01.02.2023", .kind = statement::OpKind::loan_payment,
                 .doc_id = "1004"},
                {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 15), .amount = "41.10",
                 .description = "Уплата процентов на остаток", .kind = statement::OpKind::interest, .doc_id = "1005"},
                // Continued after the next page's headings.
                {.date = ymd(2024, 3, 20), .book_date = ymd(2024, 3, 20), .amount = "-700.00",
                 .description = "Оплата услуг связи по договору 55", .doc_id = "1006"},
                {.date = ymd(2024, 3, 25), .book_date = ymd(2024, 3, 25), .amount = "-100.00",
                 .description = "Комиссия за обслуживание", .doc_id = "1007"},
            });
    // An empty list means that income, expense and closing balance all agree with the operations;
    // each disagreement would add one text.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(DomrfArchiveStatement, AmountFollowedByDescriptionLeftOf395StartsTheDescription) {
    Layout l = testing::domrf_archive_statement();
    // The credit amount and the first description words in one reference cell.
    testing::replace_cell(l, "250.00", "250.00 Перевод через");
    // The words moved into the amount cell are taken out of this one, so the joined description
    // must come out the same as in the untouched fixture. The kind is checked too, since the rule
    // needs the words from both cells.
    testing::replace_cell(l, "Перевод через СБП от Петрова П.", "СБП от Петрова П.");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[2].amount.to_string(), "250.00");
    EXPECT_EQ(st->operations[2].description, "Перевод через СБП от Петрова П.");
    EXPECT_EQ(st->operations[2].kind, statement::OpKind::sbp_in);
}

TEST(DomrfArchiveStatement, CurrencyAndBalanceMarks) {
    Layout l = testing::domrf_archive_statement();
    // The fixture's RUR is reported as RUB, whereas another code such as USD passes through
    // unchanged.
    testing::replace_cell(l, "Валюта : RUR", "Валюта : USD");
    // The letter after the amount carries the sign: П keeps the balance positive and А makes it
    // negative.
    testing::replace_cell(l, "12,500.00 П", "12,500.00 А");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->currency, "USD");
    EXPECT_EQ(st->opening->to_string(), "-12500.00");
    // Only the balance disagrees, because the turnovers were not touched: -12500.00 + 30291.10 -
    // 10300.00 = 7491.10 against the printed 32491.10.
    EXPECT_EQ(import::reconcile_totals(*st),
              std::vector<std::string>{"остаток по операциям 7491.10, в выписке 32491.10"});
}

TEST(DomrfArchiveHelpers, RowsGroupsAndDates) {
    // Given as text, page, y, x. The fourth line has the same y as the first but lies on another
    // page, so it must start a row of its own.
    const std::vector<TextLine> lines = {
        {"а", 0, 700, 10}, {"б", 0, 698, 50}, {"в", 0, 696.9, 90}, {"г", 1, 700, 10}, {"д", 1, 690, 10},
    };
    const auto rows = domrf_archive::visual_rows(lines);
    ASSERT_EQ(rows.size(), 4u);  // 696.9 is 3.1 below the row's first line, though near its last
    EXPECT_EQ(domrf_archive::row_texts(rows), (std::vector<std::string>{"а б", "в", "г", "д"}));

    const std::vector<std::string> texts = {"Итого по оборотам: 1.00 2.00", "Входящий остаток: 5.00 П"};
    // The result is the whole row rather than the part after the label, so that the balance can be
    // parsed from it. On failure the error repeats the label asked for.
    EXPECT_EQ(*domrf_archive::find_row(texts, "Входящий"), "Входящий остаток: 5.00 П");
    EXPECT_EQ(domrf_archive::find_row(texts, "Исходящий остаток").error(), "в выписке нет: Исходящий остаток");
    const auto totals = regex::compile_static(R"(^Итого по оборотам: (\d+\.\d\d) (\d+\.\d\d)$)");
    // Element 0 is the whole match and the captures follow from 1, so the debit total is at index
    // 1 and the credit total at 2. The last argument serves only to name what is missing in the
    // error.
    EXPECT_EQ(*domrf_archive::find_groups(texts, *totals, "итоги"),
              (std::vector<std::string>{"Итого по оборотам: 1.00 2.00", "1.00", "2.00"}));
    EXPECT_EQ(domrf_archive::find_groups({"Итого"}, *totals, "итоги").error(), "в выписке нет: итоги");

    EXPECT_EQ(*domrf_archive::slash_date("05/03/2024"), ymd(2024, 3, 5));
    // The slashes become dots before the date is checked, which is why the message shows
    // 31.04.2024 and not the text that was passed in.
    EXPECT_EQ(domrf_archive::slash_date("31/04/2024").error(), "не дата \"31.04.2024\": такого дня нет в календаре");

    // Covers three things at once: the comma between thousands is dropped, a space after the mark
    // is tolerated, and А turns the value negative.
    EXPECT_EQ(domrf_archive::parse_balance("Входящий остаток: 1,234.50 А ")->to_string(), "-1234.50");
    EXPECT_EQ(domrf_archive::parse_balance("Входящий остаток: 0.00 П")->to_string(), "0.00");
    EXPECT_EQ(domrf_archive::parse_balance("Входящий остаток: 1234.50").error(), "остаток без суммы и признака А/П");

    // The outer optional says whether the text starts with an amount, the inner one whether a
    // description follows it. Exactly two decimals are required, so "12.5 Перевод" is not an
    // amount. A number too large to hold also gives an empty result here instead of an error.
    auto piece = domrf_archive::amount_piece("12.50 Перевод");
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->first.to_string(), "12.50");
    EXPECT_EQ(piece->second, "Перевод");
    EXPECT_EQ(domrf_archive::amount_piece("12.50")->second, std::nullopt);
    EXPECT_FALSE(domrf_archive::amount_piece("12.5 Перевод"));
    EXPECT_FALSE(domrf_archive::amount_piece("99999999999999999999.00"));

    // The heading at y 500 has no digit and so never counts as an amount. The digit in "x7" at y
    // 480 is found from less than 3 away: 482.9 is 2.9 off and matches, 483 is exactly 3 off and
    // does not. The page must be the same as well.
    const std::vector<TextLine> column = {{"Дебет", 0, 500, 305}, {"x7", 0, 480, 305}};
    EXPECT_FALSE(domrf_archive::column_has_digit(column, 0, 500));
    EXPECT_TRUE(domrf_archive::column_has_digit(column, 0, 482.9));
    EXPECT_FALSE(domrf_archive::column_has_digit(column, 0, 483));
    EXPECT_FALSE(domrf_archive::column_has_digit(column, 1, 480));

    // Pages are counted from 0 inside and from 1 in messages, so page 0 reads "стр. 1". A whole y
    // is printed without a decimal part.
    EXPECT_EQ(domrf_archive::unparsed_row({"x", 0, 512, 10}).message, "строка таблицы не разобрана (стр. 1, y 512)");
    EXPECT_EQ(domrf_archive::unparsed_row({"x", 2, 512.4, 10}).message, "строка таблицы не разобрана (стр. 3, y 512.4)");
}

TEST(DomrfArchiveKinds, ByDescriptionAndColumn) {
    struct Case {
        const char* description;
        bool credit;
        std::optional<statement::OpKind> kind;
    };
    // Pairs with the same text and opposite columns show where the column decides: interest exists
    // only as a credit, and a transfer changes direction, but a loan repayment is the same in
    // both. A leading space defeats the transfer rule, so descriptions have to be trimmed before
    // they get here.
    const Case cases[] = {
        {.description = "Перевод по СБП от Иванова", .credit = true, .kind = statement::OpKind::sbp_in},
        {.description = "Перевод по СБП от Иванова", .credit = false, .kind = statement::OpKind::transfer_out},
        {.description = "Перевод от Иванова", .credit = true, .kind = statement::OpKind::transfer_in},
        {.description = "Осуществление операции перевода", .credit = true, .kind = statement::OpKind::transfer_in},
        {.description = "Перечисление при закрытии вклада", .credit = false, .kind = statement::OpKind::transfer_out},
        {.description = "Уплата процентов за март", .credit = true, .kind = statement::OpKind::interest},
        {.description = "Уплата процентов за март", .credit = false, .kind = std::nullopt},
        {.description = "Списание в счёт погашения КД", .credit = true, .kind = statement::OpKind::loan_payment},
        {.description = "Списание в счёт погашения КД", .credit = false, .kind = statement::OpKind::loan_payment},
        {.description = " Перевод от Иванова", .credit = true, .kind = std::nullopt},
        {.description = "Комиссия", .credit = false, .kind = std::nullopt},
    };
    for (const Case& c : cases) {
        // The column flag is printed along with the text because several cases share a description
        // and could not be told apart otherwise.
        EXPECT_EQ(domrf_archive::operation_kind(c.description, c.credit), c.kind) << c.description << c.credit;
    }
}

// Each entry holds a name, an edit and the full message it must lead to. Many edits are as small
// as the format allows: one decimal missing from a total, one digit from the account number, the
// space before a colon. The last two separate the column errors: x 381 lies in the credit band, so
// a digit there beside a debit makes the column ambiguous, while x 345 lies in neither band.
const std::vector<testing::Mutation>& mutations() {
    using namespace testing;
    static const std::vector<Mutation> all = {
        {"no account", [](Layout& l) { replace_cell(l, "Лицевой счёт 40817810500000012345 Тестов Тест Тестович",
                                                    "Лицевой счёт 4081781050000001234"); },
         "в выписке нет: номер лицевого счёта"},
        {"no period", [](Layout& l) { remove_cell(l, "Период с 01/03/2024 по 31/03/2024"); }, "в выписке нет: период"},
        {"no currency", [](Layout& l) { replace_cell(l, "Валюта : RUR", "Валюта: RUR"); }, "в выписке нет: валюта"},
        {"no totals", [](Layout& l) { replace_cell(l, "30291.10", "30291.1"); }, "в выписке нет: итоги по оборотам"},
        {"period day out of range",
         [](Layout& l) { replace_cell(l, "Период с 01/03/2024 по 31/03/2024", "Период с 01/03/2024 по 32/03/2024"); },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"no opening balance", [](Layout& l) { remove_cell(l, "Входящий остаток на 01/03/2024:"); },
         "в выписке нет: Входящий остаток"},
        {"opening balance without its mark", [](Layout& l) { replace_cell(l, "12,500.00 П", "12,500.00"); },
         "остаток без суммы и признака А/П"},
        {"opening balance too large", [](Layout& l) { replace_cell(l, "12,500.00 П", "99999999999999999999.00 П"); },
         "не сумма \"99999999999999999999.00\": сумма слишком большая"},
        {"no closing balance", [](Layout& l) { remove_cell(l, "Исходящий остаток на 31/03/2024:"); },
         "в выписке нет: Исходящий остаток"},
        {"closing balance without an amount", [](Layout& l) { replace_cell(l, "32,491.10 П", "П"); },
         "остаток без суммы и признака А/П"},
        {"debit total too large", [](Layout& l) { replace_cell(l, "10300.00", "99999999999999999999.00"); },
         "не сумма \"99999999999999999999.00\": сумма слишком большая"},
        {"operation row without a bank code",
         [](Layout& l) {
             // The cell is picked by page and height as well as text, so that just this row loses
             // a digit of its code. Page 1 here is "стр. 2" in the message. If the fixture's row
             // moves away from y 780, the edit changes nothing and no error comes.
             for (auto& c : l) if (c.page == 1 && c.top == 780 && c.text == "044525000") c.text = "04452500";
         },
         "строка таблицы не разобрана (стр. 2, y 780)"},
        {"operation day out of range", [](Layout& l) { replace_cell(l, "07/03/2024", "30/02/2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"amount with one decimal", [](Layout& l) { replace_cell(l, "8000.00", "8000.0"); },
         "нет суммы в строке от 2024-03-12"},
        {"text left of 395 under a row",
         [](Layout& l) { l.push_back({1, 200, cell(l, "КД №77 от 01.02.2023").top, "лишнее"}); },
         "лишний текст в таблице (стр. 2, y 771)"},
        {"description before the first row", [](Layout& l) { l.push_back({0, 420, 710, "Назначение"}); },
         "текст до первой строки таблицы (стр. 1)"},
        {"row without amount", [](Layout& l) { remove_cell(l, "700.00"); },
         "в выписке нет: сумма операции от 2024-03-20"},
        {"digit in both bands", [](Layout& l) { l.push_back({0, 381, cell(l, "05/03/2024").top, "7"}); },
         "не видно колонки суммы операции от 2024-03-05 (стр. 1)"},
        {"amount in neither band", [](Layout& l) { testing::move_archive_amount(l, "15/03/2024", 345); },
         "не видно колонки суммы операции от 2024-03-15 (стр. 2)"},
    };
    return all;
}

TEST(DomrfArchiveErrors, EachBrokenFixtureReachesItsMessage) {
    // The shared check hands over plain lines, so the wrapper that rebuilds a layout is passed,
    // not the three-list parser itself.
    testing::expect_each_error(testing::domrf_archive_statement(), mutations(), parse_laid_out);
}

TEST(DomrfArchiveStatement, AmountMovedToTheOtherBandChangesItsSign) {
    Layout l = testing::domrf_archive_statement();
    // The text of the row stays as it was and only the amount's x changes, from the debit band to
    // the credit band.
    testing::move_archive_amount(l, "05/03/2024", 381);
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[0].amount.to_string(), "1500.00");
    EXPECT_EQ(st->operations[0].kind, statement::OpKind::sbp_in);
    // Moving 1500.00 across affects all three checks: expense 10300.00 - 1500.00 = 8800.00, income
    // 30291.10 + 1500.00 = 31791.10, and the balance 12500.00 + 31791.10 - 8800.00 = 35491.10,
    // which is twice 1500.00 above the printed one.
    EXPECT_EQ(import::reconcile_totals(*st),
              (std::vector<std::string>{"расход 8800.00, в подвале 10300.00", "приход 31791.10, в подвале 30291.10",
                                        "остаток по операциям 35491.10, в выписке 32491.10"}));
}

}  // namespace
}  // namespace korvelin::parsers
