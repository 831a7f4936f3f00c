/*
 * Runs sber::parse on a synthetic statement laid out as positioned text cells; the statement tests
 * edit a fresh layout and compare the parsed result or the error text. An operation is a main row
 * with the amount, then a row with the processing date, then optional lines of text, and several
 * tests shift or remove one of these. Helpers that read labels, currency names and operation kinds
 * are also called directly. The closing test runs a table of broken layouts.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "parsers/sber.hpp"
#include "statement/op_kind.hpp"
#include "support/days.hpp"
#include "support/parsed_statement_checks.hpp"
#include "support/sber_statement.hpp"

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

Result<statement::Statement> parse_layout(const Layout& layout) { return sber::parse(layout_lines(layout)); }

TEST(SberStatement, ReadsHeaderSummaryAndEveryOperationAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::sber_statement(), sber::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "sber");
    EXPECT_EQ(st.contract, "40817810938001234567");
    EXPECT_EQ(st.account_title, "Счёт карты");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    EXPECT_EQ(st.opening->to_string(), "12500.00");
    EXPECT_EQ(st.closing->to_string(), "75524.00");
    EXPECT_EQ(st.footer_income->to_string(), "83570.00");
    EXPECT_EQ(st.footer_expense->to_string(), "20546.00");
    EXPECT_EQ(st.footer_count, 11u);
    EXPECT_FALSE(st.balance);

    testing::expect_operations(st, testing::sber_operations());
    for (const statement::ParsedOperation& op : st.operations) EXPECT_FALSE(op.op_amount || op.op_currency);
    // No complaints means the figures agree: 12500.00 plus 83570.00 less 20546.00 gives the
    // closing 75524.00.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(SberStatement, CardTailIsCutAndSignFollowsThePlus) {
    Layout l = testing::sber_statement();
    // The fixture's card 4417 becomes 1234, so the value must come from the text. The phrase
    // before the digits is cut with them, and the description is put together as category, full
    // stop, text.
    replace_cell(l, "KAFE VOLNA Moscow RUS. Операция по карте ****4417.", "KAFE VOLNA Moscow RUS. Операция по карте ****1234.");
    // A leading plus is what makes an income: 1 870,00 becomes 1870.00 with it, while an amount
    // with no sign turns negative. A second plus changes nothing and does not get into the number.
    replace_cell(l, "1 870,00", "+1 870,00");
    replace_cell(l, "2 345,60", "++2 345,60");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[7].card, "1234");
    EXPECT_EQ(st->operations[7].description, "Рестораны и кафе. KAFE VOLNA Moscow RUS");
    EXPECT_EQ(st->operations[7].amount.to_string(), "1870.00");  // "+": income
    EXPECT_EQ(st->operations[1].amount.to_string(), "2345.60");
    EXPECT_EQ(st->operations[2].amount.to_string(), "-1500.00");  // unsigned: expense
}

TEST(SberStatement, RowsGroupWithinOneAndAHalfUnits) {
    Layout l = testing::sber_statement();
    cell(l, "+80 000,00").top -= 1.4;
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[0].amount.to_string(), "80000.00");

    // Adds to the shift of 1.4 already made, for 1.5 in all. The limit is exclusive, so the main
    // row loses its amount and the error names the operation by date and time.
    cell(l, "+80 000,00").top -= 0.1;  // 1.5 below the row: a row of its own
    st = parse_layout(l);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "в выписке нет: сумма операции 01.03.2024 09:15");
}

TEST(SberStatement, LoneTextLineCountsOnlyAfterTheProcessingRow) {
    Layout l = testing::sber_statement();
    // The line is dropped without an error: the operation still parses, and its description has no
    // trace of it.
    l.push_back({0, 152, 555, "между строками"});  // between the main and the processing row
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[0].description, "Перевод на карту. Зарплата ООО «Ромашка-Тест»");
}

TEST(SberStatement, HeaderVariantsThatStillParse) {
    Layout l = testing::sber_statement();
    // Blanks and hyphens are both dropped before the digits are counted, so either spelling yields
    // the same 20.
    replace_cell(l, "40817 810 9 3800 1234567", "40817-810-9-3800-1234567");
    // The currency follows the printed name, not the account number: the digits stay the same and
    // the result is EUR.
    replace_cell(l, "Российский рубль", "Евро");
    replace_cell(l, "За период 01.03.2024 — 31.03.2024", "За период 01.03.2024-31.03.2024");
    // With its label gone the creation date stays unset and the parse goes on, whereas a date that
    // is present but impossible is an error.
    remove_cell(l, "Дата формирования документа");
    // Balance lines on later pages are not counted.
    l.push_back({2, 45, 650, "Остаток на 31.03.2024 справочно"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->contract, "40817810938001234567");
    EXPECT_EQ(st->currency, "EUR");
    EXPECT_EQ(st->period_to, ymd(2024, 3, 31));
    EXPECT_FALSE(st->created);
}

// The category picks the rule and the sign refines it. Перевод с карты is transfer_out for either
// sign, Перевод на карту has a kind for income only, and Прочие расходы counts as a purchase when
// it is an expense or has _QR in the description. _QR does nothing for Супермаркеты. A combination
// without a rule gives an empty optional, not an error.
TEST(SberOperationKind, ByCategoryAndSign) {
    struct Case {
        const char* category;
        const char* description;
        bool income;
        std::optional<statement::OpKind> kind;
    };
    const Case cases[] = {
        {.category = "Перевод СБП", .description = "", .income = true, .kind = statement::OpKind::sbp_in},
        {.category = "Перевод СБП", .description = "", .income = false, .kind = statement::OpKind::transfer_out},
        {.category = "Перевод с карты", .description = "", .income = true, .kind = statement::OpKind::transfer_out},
        {.category = "Перевод с карты", .description = "", .income = false, .kind = statement::OpKind::transfer_out},
        {.category = "Перевод на карту", .description = "", .income = true, .kind = statement::OpKind::transfer_in},
        {.category = "Перевод на карту", .description = "", .income = false, .kind = std::nullopt},
        {.category = "Прочие расходы", .description = "MAGAZIN", .income = true, .kind = std::nullopt},
        {.category = "Прочие расходы", .description = "MAGAZIN_QR", .income = true, .kind = statement::OpKind::card_purchase},
        {.category = "Прочие расходы", .description = "MAGAZIN", .income = false, .kind = statement::OpKind::card_purchase},
        // The title must match exactly.
        {.category = "Прочие расходы.", .description = "MAGAZIN", .income = false, .kind = std::nullopt},
        {.category = "Супермаркеты", .description = "_QR", .income = false, .kind = std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sber::operation_kind(c.category, c.description, c.income), c.kind) << c.category << " " << c.income;
    }
}

TEST(SberCurrencyCode, FourNamesAndARefusal) {
    EXPECT_EQ(*sber::currency_code("Российский рубль"), "RUB");
    EXPECT_EQ(*sber::currency_code("Доллар США"), "USD");
    EXPECT_EQ(*sber::currency_code("Евро"), "EUR");
    EXPECT_EQ(*sber::currency_code("Китайский юань"), "CNY");
    // A part of a known name is not enough; the refusal quotes the name it was given.
    EXPECT_EQ(sber::currency_code("рубль").error(), "валюта выписки не поддержана: рубль");
}

TEST(SberLabels, ValueRightOfTheFirstLabelOnly) {
    // Евро at x 60 is only 15 right of its label, the other Евро is on another page, and the
    // second Валюта has a value but is not tried. For Итого both amounts are 1.4 off the label's
    // line, inside the row tolerance, so x alone decides: 480 is refused and 481 taken.
    const std::vector<pdf::TextLine> lines = {
        {"Валюта", 0, 700, 45},      {"Евро", 0, 700, 60},  // not 20 units to the right
        {"Евро", 1, 700, 200},                              // another page
        {"Валюта", 0, 600, 45},      {"Доллар США", 0, 600, 200},
        {"Итого", 0, 500, 45},       {"10,00", 0, 501.4, 480},  // not right of 480
        {"100,00", 0, 498.6, 481},
    };
    // A label with no value and a label that is not there give the same empty optional; the amount
    // helpers below return an error naming the label instead.
    EXPECT_EQ(sber::value_right_of(lines, "Валюта"), std::nullopt);
    EXPECT_EQ(sber::value_right_of(lines, "Нет"), std::nullopt);
    EXPECT_EQ(sber::amount_right_of(lines, lines[5])->to_string(), "100.00");
    EXPECT_EQ(sber::amount_right_of(lines, lines[0]).error(), "в выписке нет: Валюта");
    EXPECT_EQ(sber::first_page_total(lines, "Итого")->to_string(), "100.00");
    EXPECT_EQ(sber::first_page_total(lines, "Пополнение").error(), "в выписке нет: Пополнение");
}

TEST(SberLabels, BalanceLinesOfTheFirstPage) {
    const std::vector<pdf::TextLine> lines = {
        {"Остаток на 01.03.2024", 0, 700, 45},
        {"Остаток", 0, 690, 45},
        {"Остаток на 31.03.2024", 1, 680, 45},
        {"Остаток на конец", 0, 670, 45},
    };
    // The text must say more than a bare Остаток but needs no date, so Остаток на конец counts.
    // The lines keep their input order.
    const auto found = sber::balance_lines(lines);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "Остаток на 01.03.2024");
    EXPECT_EQ(found[1].text, "Остаток на конец");
}

// One broken fixture per message, in the order the parser meets them.
std::vector<Mutation> sber_mutations() {
    // The account number is tried with 19 and 21 digits, one either side of the 20 needed, and the
    // balance lines with one and three against the two needed. The income label and its amount
    // move to the second page together, so they still pair up and only the page rules them out.
    // The processing date at top 575 stands above the first operation, so it has none to belong
    // to.
    return {
        {"no account label", [](Layout& l) { remove_cell(l, "Номер счёта"); }, "в выписке нет: номер счёта"},
        {"first account label without a value",
         [](Layout& l) {
             // The first label loses its value while the third page gets a complete pair. The
             // message must still come, which shows that the search ends at the first label.
             remove_cell(l, "40817 810 9 3800 1234567");
             l.push_back({2, 45, 650, "Номер счёта"});
             l.push_back({2, 200, 650, "40817810938001234567"});
         },
         "в выписке нет: номер счёта"},
        {"19 digits", [](Layout& l) { replace_cell(l, "40817 810 9 3800 1234567", "40817 810 9 3800 123456"); },
         "номер счёта — не 20 цифр"},
        {"21 digits", [](Layout& l) { replace_cell(l, "40817 810 9 3800 1234567", "40817 810 9 3800 12345678"); },
         "номер счёта — не 20 цифр"},
        {"no period", [](Layout& l) { remove_cell(l, "За период 01.03.2024 — 31.03.2024"); },
         "в выписке нет: период выписки"},
        {"period in words", [](Layout& l) { replace_cell(l, "За период 01.03.2024 — 31.03.2024", "За период март 2024"); },
         "период выписки не распознан"},
        {"third balance line", [](Layout& l) { l.push_back({0, 45, 604, "Остаток на 15.03.2024"}); },
         "в шапке не два остатка"},
        {"one balance line", [](Layout& l) { remove_cell(l, "Остаток на 31.03.2024"); }, "в шапке не два остатка"},
        {"no currency", [](Layout& l) { remove_cell(l, "Валюта"); }, "в выписке нет: валюта"},
        {"unsupported currency", [](Layout& l) { replace_cell(l, "Российский рубль", "Фунт стерлингов"); },
         "валюта выписки не поддержана: Фунт стерлингов"},
        {"period end out of range",
         [](Layout& l) { replace_cell(l, "За период 01.03.2024 — 31.03.2024", "За период 01.03.2024 — 32.03.2024"); },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"creation date out of range", [](Layout& l) { replace_cell(l, "01.04.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"opening without an amount", [](Layout& l) { remove_cell(l, "12 500,00"); },
         "в выписке нет: Остаток на 01.03.2024"},
        {"closing with three places", [](Layout& l) { replace_cell(l, "75 524,00", "75 524,001"); },
         "больше двух знаков после запятой: \"75 524,001\""},
        {"no income total", [](Layout& l) { remove_cell(l, "Пополнение"); }, "в выписке нет: Пополнение"},
        {"income total on the second page", [](Layout& l) { cell(l, "Пополнение").page = 1; cell(l, "83 570,00").page = 1; },
         "в выписке нет: Пополнение"},
        {"no expense amount", [](Layout& l) { remove_cell(l, "20 546,00"); }, "в выписке нет: Списание"},
        {"operation amount with three places", [](Layout& l) { replace_cell(l, "2 345,60", "2 345,605"); },
         "больше двух знаков после запятой: \"2 345,605\""},
        {"operation without an amount", [](Layout& l) { remove_cell(l, "1 500,00"); },
         "в выписке нет: сумма операции 05.03.2024 18:02"},
        {"processing row before any operation", [](Layout& l) { l.push_back({0, 45, 575, "29.02.2024"}); },
         "дата обработки без операции"},
        {"operation day out of range", [](Layout& l) { replace_cell(l, "20.03.2024", "30.02.2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"operation without its processing row", [](Layout& l) { remove_cell(l, "21.03.2024"); },
         "в выписке нет: дата обработки 20.03.2024"},
        {"processing day out of range", [](Layout& l) { replace_cell(l, "16.03.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
    };
}

TEST(SberErrors, EachBrokenFixtureReachesItsMessage) {
    testing::expect_each_error(testing::sber_statement(), sber_mutations(), sber::parse);
}

}  // namespace
}  // namespace korvelin::parsers
