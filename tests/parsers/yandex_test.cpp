/*
 * Checks the Yandex statement parser against a made-up statement built as a list of positioned
 * cells. A statement test takes a Layout, may edit it by text or by position, turns it into text
 * lines with layout_lines and hands those to yandex::parse or yandex::detect; the first test goes
 * through parse_through_table instead. Results are compared with the fields of the parsed
 * Statement or with the exact Russian error text. The helper tests skip the fixture and feed short
 * hand-written TextLine lists to the functions that pick out values and row cells.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/yandex.hpp"
#include "statement/op_kind.hpp"
#include "support/days.hpp"
#include "support/parsed_statement_checks.hpp"
#include "support/yandex_statement.hpp"

namespace korvelin::parsers {
namespace {

using kind = statement::OpKind;

using testing::cell;
using testing::cell_at;
using testing::Layout;
using testing::layout_lines;
using testing::Mutation;
using testing::remove_cell;
using testing::replace_cell;

using testing::ymd;

// Runs the parser without asking the detector first, so a test can show that one accepts what the
// other refuses. The Result comes back unchecked because several callers want its error text.
Result<statement::Statement> parse_layout(const Layout& layout) { return yandex::parse(layout_lines(layout)); }

// These texts also serve to find the cells in the fixture, so they must keep its wording. The
// first supplies the number that ends up in account_title, the second both ends of the period.
constexpr const char* kDetectorLine = "Выписка по договору № ДКБ-0042817 от 12.05.2023";
constexpr const char* kPeriodLine = "Выписка по Договору за период с 01.03.2024 по 31.03.2024";

TEST(YandexStatement, ReadsHeaderSummaryAndEveryOperationAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::yandex_statement(), yandex::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "yandex");
    // contract holds the 20-digit account number that starts with 408, while the number printed
    // after № goes to account_title.
    EXPECT_EQ(st.contract, "40817810700001234567");
    EXPECT_EQ(st.account_title, "ДКБ-0042817");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    // The four amounts tie together: 5000.00 + 20475.40 - 13815.06 = 11660.34. The expense total
    // is kept without its sign, so it has to be subtracted.
    EXPECT_EQ(st.opening->to_string(), "5000.00");
    EXPECT_EQ(st.closing->to_string(), "11660.34");
    EXPECT_EQ(st.footer_expense->to_string(), "13815.06");  // printed with a minus
    EXPECT_EQ(st.footer_income->to_string(), "20475.40");
    EXPECT_FALSE(st.footer_count || st.balance);

    testing::expect_operations(st, testing::yandex_operations());
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

// The detector looks for "договору", the parser for "Договору": each needs its own line.
TEST(YandexStatement, DetectorAndParserEachNeedTheirLine) {
    Layout no_detector_line = testing::yandex_statement();
    remove_cell(no_detector_line, kDetectorLine);
    EXPECT_FALSE(yandex::detect(layout_lines(no_detector_line)));
    // Only the title is lost: parse reads the statement without this line and leaves account_title
    // empty instead of failing.
    auto st = parse_layout(no_detector_line);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->account_title, std::nullopt);

    Layout no_period_line = testing::yandex_statement();
    remove_cell(no_period_line, kPeriodLine);
    // A match by detect is no promise that parse will succeed: the same lines are refused just
    // below for lack of a period.
    EXPECT_TRUE(yandex::detect(layout_lines(no_period_line)));
    EXPECT_EQ(parse_layout(no_period_line).error(), "в выписке нет: период");

    // Written in one case, neither line does the other's work.
    Layout lower = testing::yandex_statement();
    replace_cell(lower, kPeriodLine, "Выписка по договору за период с 01.03.2024 по 31.03.2024");
    EXPECT_EQ(parse_layout(lower).error(), "в выписке нет: период");
    Layout upper = testing::yandex_statement();
    replace_cell(upper, kDetectorLine, "Выписка по Договору № ДКБ-0042817 от 12.05.2023");
    EXPECT_FALSE(yandex::detect(layout_lines(upper)));

    // The parser's phrase may stand anywhere in a line, so one line that begins with
    // the detector's words and goes on with the parser's serves both.
    Layout one_line = testing::yandex_statement();
    remove_cell(one_line, kPeriodLine);
    replace_cell(one_line, kDetectorLine,
                 "Выписка по договору № ДКБ-0042817 от 12.05.2023. Выписка по Договору за период с 01.03.2024 по "
                 "31.03.2024");
    EXPECT_TRUE(yandex::detect(layout_lines(one_line)));
    st = parse_layout(one_line);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st->account_title, "ДКБ-0042817");
}

TEST(YandexStatement, RowLinesAreReadOnceAndALaterTimeWins) {
    Layout l = testing::yandex_statement();
    // Layout cells are written as page, x, height, text.
    l.push_back({0, 20, 628, "(пополнение)"});  // beside the main row, within 3
    l.push_back({0, 234.5, 612, "в 10:05"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // The bracketed words follow the row's own description and appear once. A line taken both as
    // part of the row and as a line below it would repeat them.
    EXPECT_EQ(st->operations[0].description, "Пополнение с карты другого банка (пополнение)");
    EXPECT_EQ(st->operations[0].time, "10:05");
}

// Rows are found among many pages of lines at the same heights: each keeps its own
// description line and time, and the totals still reconcile.
TEST(YandexStatement, ALongStatementReadsEveryRowOfEveryPage) {
    auto st = parse_layout(testing::long_yandex_statement(3));
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 60u);
    for (std::size_t i = 0; i < st->operations.size(); ++i) {
        const statement::ParsedOperation& op = st->operations[i];
        SCOPED_TRACE(i);
        // With 60 rows i % 97 is simply i, so every description is different and a line taken from
        // a neighbouring row shows up here.
        EXPECT_EQ(op.description, "Оплата в Магазин " + std::to_string(i % 97) + " Москва");
        EXPECT_EQ(op.time, "12:00");
        EXPECT_EQ(op.card, "5521");
        // Days run from 1 to 28 and start again: row 27 is 28 March and row 28 is 1 March, so the
        // rows are not in date order.
        EXPECT_EQ(op.date, ymd(2024, 3, static_cast<unsigned>(i % 28 + 1)));
    }
    EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{});
}

TEST(YandexStatement, OnlyLinesBetweenTheBalancesBecomeOperations) {
    Layout l = testing::yandex_statement();
    // A row shaped like an operation above the opening balance and one below the closing one.
    l.push_back({0, 281.2, 700, "01.03.2024 +1,00 ₽ +1,00 ₽"});
    l.push_back({2, 281.2, 560, "31.03.2024 +1,00 ₽ +1,00 ₽"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // The added cells carry a date and two rouble amounts, so their place outside the balances is
    // what keeps them out. Taking in either one would change the count.
    EXPECT_EQ(st->operations.size(), 11u);
}

TEST(YandexHelpers, ValueBelowLooksAtTheThreeNextLines) {
    // A TextLine gives its height before its x, the reverse of a Layout cell.
    const std::vector<pdf::TextLine> lines = {
        {"Входящий остаток на 01.03.2024", 0, 700, 20},
        {"а", 0, 690, 20},
        {"б", 0, 680, 20},
        {"в", 0, 670, 20},
        {"1 000,00 ₽", 0, 660, 480},  // the fourth line
        {"Входящий остаток", 0, 650, 20},
        {"2 000,00 ₽", 0, 640, 480},
    };
    // The search settles on the first line that carries the label, even though a date follows it
    // there. The next three lines are а, б and в, so the amount on the fourth is out of reach, and
    // the later label with an amount right below it is not tried.
    EXPECT_EQ(yandex::value_below(lines, "Входящий остаток").error(), "в выписке нет: Входящий остаток");
    EXPECT_EQ(*yandex::value_below(std::span(lines).subspan(1), "в"), "1 000,00 ₽");
    EXPECT_EQ(*yandex::value_below(std::span(lines).subspan(5), "Входящий остаток"), "2 000,00 ₽");
}

TEST(YandexHelpers, RowCells) {
    const std::vector<pdf::TextLine> row = {
        {"₽", 0, 600, 520},          {"Кофе", 0, 600, 20},        {"02.03.2024 14:00", 0, 600, 211.2},
        {"02.03.2024", 0, 600, 214}, {"03.03.2024", 0, 600, 281.2}, {"–350,00", 0, 600, 450},
        {"Москва", 0, 600, 24.9},    {"*5521", 0, 600, 335},        {"тоже", 0, 600, 335},
    };
    // The cell at 211.2 is passed over because a time follows its date; the bare date at 214 is
    // the one taken.
    EXPECT_EQ(yandex::operation_date_cell(row), "02.03.2024");
    EXPECT_EQ(yandex::description_cells(row), (std::vector<std::string>{"Кофе", "Москва"}));
    // Cells to the right of the operation date are joined in order of x, not in list order: 281.2,
    // 335, 335, 450, 520. The two cells at 335 keep the order they had in the list.
    EXPECT_EQ(yandex::right_text(row), "03.03.2024 *5521 тоже –350,00 ₽");
    EXPECT_EQ(yandex::card_digits("*5521"), "5521");
}

// Each entry is a name, one edit to a good statement and the exact message it must cause. A
// missing line and an unreadable one are told apart: without the period line the period is
// reported as absent, while a line with no dates in it is quoted back. A missing amount is
// reported under its label. Days such as 30.02 or 31.04 have the form of a date and are refused by
// the calendar, even inside a description.
std::vector<Mutation> yandex_mutations() {
    return {
        {"no period line", [](Layout& l) { remove_cell(l, kPeriodLine); }, "в выписке нет: период"},
        {"period without dates",
         [](Layout& l) { replace_cell(l, kPeriodLine, "Выписка по Договору за период март 2024"); },
         "нет периода в \"Выписка по Договору за период март 2024\""},
        {"period end out of range",
         [](Layout& l) { replace_cell(l, kPeriodLine, "Выписка по Договору за период с 01.03.2024 по 32.03.2024"); },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"account not starting with 408", [](Layout& l) { replace_cell(l, "40817810700001234567", "40702810700001234567"); },
         "в выписке нет: номер счёта"},
        {"no statement date", [](Layout& l) { remove_cell(l, "Дата 01.04.2024"); }, "в выписке нет: дата выписки"},
        {"statement date past the first 40 lines", [](Layout& l) { cell(l, "Дата 01.04.2024").page = 2; },
         "в выписке нет: дата выписки"},
        {"statement date out of range", [](Layout& l) { replace_cell(l, "Дата 01.04.2024", "Дата 31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"no opening amount", [](Layout& l) { remove_cell(l, "5 000,00 ₽"); }, "в выписке нет: Входящий остаток"},
        {"no closing label", [](Layout& l) { remove_cell(l, "Исходящий остаток"); }, "в выписке нет: Исходящий остаток"},
        {"no expense label", [](Layout& l) { remove_cell(l, "Всего расходных операций"); },
         "в выписке нет: Всего расходных операций"},
        {"no income amount", [](Layout& l) { remove_cell(l, "+20 475,40 ₽"); }, "в выписке нет: Всего приходных операций"},
        {"opening with three places", [](Layout& l) { replace_cell(l, "5 000,00 ₽", "5 000,001 ₽"); },
         "больше двух знаков после запятой: \"5 000,001 ₽\""},
        {"row without the closing rouble sign", [](Layout& l) { cell_at(l, 1, 540, 730).text = "руб."; },
         "не разобрана строка операции на стр. 2"},
        {"operation day out of range", [](Layout& l) { cell_at(l, 1, 211.2, 760).text = "30.02.2024"; },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"date in the description out of range",
         [](Layout& l) { replace_cell(l, "Перевод по номеру телефона 07.03.2024", "Перевод по номеру телефона 32.03.2024"); },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"amount too large", [](Layout& l) { cell_at(l, 2, 475, 760).text = "–99 999 999 999 999 999,00"; },
         "не сумма \"–99 999 999 999 999 999,00\": сумма слишком большая"},
        {"processing day out of range", [](Layout& l) { replace_cell(l, "19.03.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
    };
}

TEST(YandexErrors, EachBrokenFixtureReachesItsMessage) {
    testing::expect_each_error(testing::yandex_statement(), yandex_mutations(), yandex::parse);
}

}  // namespace
}  // namespace korvelin::parsers
