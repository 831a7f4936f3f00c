/*
 * Runs tbank::parse on a synthetic statement made of positioned text cells and turned straight
 * into lines, with no PDF involved. The good layout is compared field by field, then cells are
 * edited to probe cards, descriptions that run over a page, header labels, totals and currencies.
 * Two lookups, currency_code and header_field, are tested alone. At the end a table of broken
 * layouts is run in a loop, and each entry must yield its exact message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "import/reconcile.hpp"
#include "parsers/format.hpp"
#include "parsers/tbank.hpp"
#include "support/days.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;
using testing::layout_lines;

using testing::ymd;

Result<statement::Statement> parse_layout(const Layout& layout) { return tbank::parse(layout_lines(layout)); }

TEST(TBankStatement, ReadsHeaderTableAndTotalsAndReconciles) {
    const auto lines = layout_lines(testing::tbank_statement());
    ASSERT_TRUE(tbank::detect(lines));
    // The result is nested: the optional is empty when no parser takes the lines, and the Result
    // inside holds the statement or a parse error. Both layers are checked before the double
    // dereference.
    auto parsed = detect_and_parse(lines);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(*parsed) << parsed->error();
    const statement::Statement& st = **parsed;

    EXPECT_EQ(st.bank, "t-bank");
    EXPECT_EQ(st.contract, "40817810000000012345");
    EXPECT_EQ(st.account_title, "5012345678");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 5));
    EXPECT_EQ(st.created, ymd(2024, 3, 6));
    ASSERT_TRUE(st.balance);
    EXPECT_EQ(st.balance->first, ymd(2024, 3, 6));
    EXPECT_EQ(st.balance->second.to_string(), "12345.67");
    EXPECT_EQ(st.footer_income->to_string(), "30500.00");
    EXPECT_EQ(st.footer_expense->to_string(), "1640.50");
    EXPECT_FALSE(st.opening || st.closing || st.footer_count);

    struct Expected {
        Day date;
        Day book_date;
        const char* time;
        const char* amount;
        const char* description;
        std::optional<std::string> card;
    };
    // Row 1 is the one whose booking day differs from the day of the operation, 4 March against 3
    // March, so it alone would reveal the two columns being swapped.
    const Expected expected[] = {
        {.date = ymd(2024, 3, 1), .book_date = ymd(2024, 3, 1), .time = "10:15", .amount = "30000.00",
         .description = "Зарплата", .card = std::nullopt},
        {.date = ymd(2024, 3, 3), .book_date = ymd(2024, 3, 4), .time = "14:05", .amount = "-1140.50",
         .description = "Кафе Paris Франция, Париж", .card = "1234"},
        // The repeated table header and its "Описание" cell do not join this row.
        {.date = ymd(2024, 3, 4), .book_date = ymd(2024, 3, 4), .time = "09:00", .amount = "-300.00",
         .description = "Такси", .card = "1234"},
        {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .time = "18:30", .amount = "-200.00",
         .description = "Перевод Ивану", .card = std::nullopt},
        // "Подпись" after "Расходы:" is never read.
        {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .time = "20:45", .amount = "500.00",
         .description = "Возврат", .card = "5678"},
    };
    ASSERT_EQ(st.operations.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& op = st.operations[i];
        const Expected& e = expected[i];
        EXPECT_EQ(op.date, e.date) << i;
        EXPECT_EQ(op.book_date, e.book_date) << i;
        EXPECT_EQ(op.time, e.time) << i;
        EXPECT_EQ(op.amount.to_string(), e.amount) << i;
        EXPECT_EQ(op.description, e.description) << i;
        EXPECT_EQ(op.card, e.card) << i;
        EXPECT_FALSE(op.kind || op.doc_id) << i;
        if (i != 1) {
            EXPECT_FALSE(op.op_amount || op.op_currency) << i;
        }
    }
    ASSERT_TRUE(st.operations[1].op_amount);
    EXPECT_EQ(st.operations[1].op_amount->to_string(), "12.00");
    EXPECT_EQ(st.operations[1].op_currency, "$");

    // Income of 30000.00 and 500.00 makes 30500.00, and expenses of 1140.50, 300.00 and 200.00
    // make 1640.50. Both match the printed totals, so there is nothing to report.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(TBankStatement, EmptyPeriodReconcilesWithZeroTotals) {
    auto st = parse_layout(testing::tbank_statement_without_operations());
    ASSERT_TRUE(st) << st.error();
    EXPECT_TRUE(st->operations.empty());
    EXPECT_EQ(st->footer_income->to_string(), "0.00");
    EXPECT_EQ(st->footer_expense->to_string(), "0.00");
    EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{});

    Layout silent = testing::tbank_statement_without_operations();
    // The zero totals come from this sentence. Without it the parse still succeeds, but the totals
    // are absent and reconciliation reports that, so a table that could not be read is not taken
    // for a period with no operations.
    testing::remove_cell(silent, "Не нашли операций за этот период");
    auto unreadable = parse_layout(silent);
    ASSERT_TRUE(unreadable) << unreadable.error();
    EXPECT_EQ(import::reconcile_totals(*unreadable), std::vector<std::string>{"в выписке нет итогов для сверки"});
}

TEST(TBankStatement, CardComesFromTheCellElseFromTheTextsEnd) {
    Layout l = testing::tbank_statement();
    // This row has no card of its own, so four digits at the end of the text become the card and
    // are cut off.
    testing::replace_cell(l, "Перевод Ивану", "Перевод Ивану 4321");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[3].card, "4321");
    EXPECT_EQ(st->operations[3].description, "Перевод Ивану");

    // The layout still holds the previous edit, hence the text with 4321. A dash at the end means
    // no card and is cut as well.
    testing::replace_cell(l, "Перевод Ивану 4321", "Перевод Ивану —");
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[3].card, std::nullopt);
    EXPECT_EQ(st->operations[3].description, "Перевод Ивану");

    // A card cell wins and leaves the text uncut.
    testing::replace_cell(l, "Такси", "Такси 9999");
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[2].card, "1234");
    EXPECT_EQ(st->operations[2].description, "Такси 9999");
}

TEST(TBankStatement, DescriptionRunsOnAcrossAPageUntilTheHeader) {
    Layout l = testing::tbank_statement();
    l.push_back({1, 385, 820, "поездка в аэропорт"});  // above the repeated header
    l.push_back({1, 385, 760, "Ивану Петрову"});        // below the 05.03.2024 transfer
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // Row 2 is the last one of the first page, so text at the top of the next page still belongs
    // to it until the repeated header ends the description.
    EXPECT_EQ(st->operations[2].description, "Такси поездка в аэропорт");
    EXPECT_EQ(st->operations[3].description, "Перевод Ивану Ивану Петрову");
}

TEST(TBankStatement, LaterHeaderLabelWinsAndBalanceIsOptional) {
    Layout l = testing::tbank_statement();
    // A repeated label replaces the value read before it, so the second agreement number stands.
    l.push_back({0, 56, 710, "Номер договора: 7000000001"});
    // A missing balance line leaves the field unset; a line that is there but cannot be read is an
    // error.
    testing::remove_cell(l, "Сумма доступного остатка на 06.03.2024: 12 345,67 ₽");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->account_title, "7000000001");
    EXPECT_FALSE(st->balance);
}

TEST(TBankStatement, IncomeTotalAloneLeavesExpenseAbsent) {
    Layout l = testing::tbank_statement();
    // Only the label goes, its amount stays on the page. Without the label that amount is neither
    // a total nor an operation, and the parse succeeds; a label without a readable amount would be
    // an error.
    testing::remove_cell(l, "Расходы:");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->footer_income->to_string(), "30500.00");
    EXPECT_FALSE(st->footer_expense);
    EXPECT_EQ(st->operations.size(), 5u);
}

TEST(TBankStatement, CurrencyFollowsTheAccountNumber) {
    Layout l = testing::tbank_statement();
    // The digits after 40817 carry the account's currency: 810 gives RUB and 840 gives USD. The
    // rows are still in roubles, so the first of them is refused.
    testing::replace_cell(l, "Номер лицевого счета: 40817810000000012345", "Номер лицевого счета: 40817840000000012345");
    auto st = parse_layout(l);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "строка 01.03.2024: сумма в ₽, а счёт в USD");
}

TEST(TBankCurrencyCode, MapsSignsAndPassesCodes) {
    const std::pair<const char*, const char*> codes[] = {
        {"$", "USD"}, {"¥", "CNY"}, {"£", "GBP"}, {"₽", "RUB"}, {"€", "EUR"}, {"₸", "KZT"}, {"USD", "USD"}, {"руб", "руб"},
    };
    // Known signs map to codes and other text comes back unchanged, so there is no error case: руб
    // stays руб and does not become RUB.
    for (const auto& [sign, code] : codes) EXPECT_EQ(tbank::currency_code(sign), code);
}

TEST(TBankHeaderField, NamesTheMissingLabel) {
    const tbank::HeaderMap header{{"Номер договора", "5012345678"}};
    EXPECT_EQ(*tbank::header_field(header, "Номер договора"), "5012345678");
    EXPECT_EQ(tbank::header_field(header, "Номер лицевого счета").error(), "в выписке нет: Номер лицевого счета");
}

// One case: apply edits the layout in place, and message is the whole error text, so a reworded
// parser error must be changed here too.
struct Mutation {
    const char* name;
    std::function<void(Layout&)> apply;
    const char* message;
};

// One broken fixture per message the parser can give, in the order it checks.
const std::vector<Mutation>& mutations() {
    using namespace testing;
    // Built on the first call and kept for the life of the program, so a reference to it can be
    // returned; the lambdas capture nothing that could expire. Row amounts with no decimals or
    // with three, -300 ₽ and -12.001 $, fail to match the row as a whole, so the message quotes
    // the row's cells and not one number.
    static const std::vector<Mutation> all = {
        {"no period line", [](Layout& l) { remove_cell(l, "Движение средств за период с 01.03.2024 по 05.03.2024"); },
         "в выписке нет: период"},
        {"period without dates",
         [](Layout& l) { replace_cell(l, "Движение средств за период с 01.03.2024 по 05.03.2024", "Движение средств за март"); },
         "нет периода в \"Движение средств за март\""},
        {"period day out of range",
         [](Layout& l) {
             replace_cell(l, "Движение средств за период с 01.03.2024 по 05.03.2024",
                          "Движение средств за период с 31.02.2024 по 05.03.2024");
         },
         "не дата \"31.02.2024\": такого дня нет в календаре"},
        {"creation date on the left", [](Layout& l) { cell(l, "06.03.2024").x = 300; },
         "в выписке нет: дата формирования"},
        {"no account number", [](Layout& l) { remove_cell(l, "Номер лицевого счета: 40817810000000012345"); },
         "в выписке нет: Номер лицевого счета"},
        {"no agreement number", [](Layout& l) { remove_cell(l, "Номер договора: 5012345678"); },
         "в выписке нет: Номер договора"},
        {"creation date out of range", [](Layout& l) { replace_cell(l, "06.03.2024", "32.03.2024"); },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"balance line without a colon",
         [](Layout& l) {
             replace_cell(l, "Сумма доступного остатка на 06.03.2024: 12 345,67 ₽",
                          "Сумма доступного остатка на 06.03.2024 12 345,67 ₽");
         },
         "не разобран остаток: \"Сумма доступного остатка на 06.03.2024 12 345,67 ₽\""},
        {"balance day out of range",
         [](Layout& l) {
             replace_cell(l, "Сумма доступного остатка на 06.03.2024: 12 345,67 ₽",
                          "Сумма доступного остатка на 31.04.2024: 12 345,67 ₽");
         },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"balance with three places",
         [](Layout& l) {
             // The comma is the decimal mark here, so 12,345 has three places and is refused, not
             // read as twelve thousand.
             replace_cell(l, "Сумма доступного остатка на 06.03.2024: 12 345,67 ₽",
                          "Сумма доступного остатка на 06.03.2024: 12,345 ₽");
         },
         "больше двух знаков после запятой: \"12,345 ₽\""},
        {"income total off its row", [](Layout& l) { cell(l, "30 500,00 ₽").top = 703; },
         "в выписке нет: Пополнения:"},
        {"expense total not an amount", [](Layout& l) { replace_cell(l, "1 640,50 ₽", "1 640,50"); },
         "в выписке нет: Расходы:"},
        {"income total too large",
         [](Layout& l) { replace_cell(l, "30 500,00 ₽", "99999999999999999999,00 ₽"); },
         "не сумма \"99999999999999999999,00 ₽\": сумма слишком большая"},
        {"row amount without kopecks", [](Layout& l) { replace_cell(l, "-300.00 ₽", "-300 ₽"); },
         "не разобрана строка 04.03.2024: \"-300 ₽ -300.00 ₽ Такси\""},
        {"row in dollars on a rouble account", [](Layout& l) { cell(l, "Перевод Ивану").text = "Перевод Ивану";
             // the account-currency cell of the 05.03.2024 transfer
             for (auto& c : l) if (c.page == 1 && c.top == 770 && c.x == 280) c.text = "-200.00 $"; },
         "строка 05.03.2024: сумма в $, а счёт в RUB"},
        {"row day out of range", [](Layout& l) { replace_cell(l, "01.03.2024", "30.02.2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"row amount too large",
         [](Layout& l) {
             // x 280 is the amount in the account's currency. It is set by position because the
             // operation's own amount beside it can have the same text.
             for (auto& c : l) if (c.page == 0 && c.top == 570 && c.x == 280) c.text = "-99999999999999999999.00 ₽";
         },
         "не сумма \"-99999999999999999999.00\": сумма слишком большая"},
        {"booking day out of range", [](Layout& l) {
             // x 126 is the booking day; a search by text could hit the operation day instead,
             // which is the same date in four of the five rows.
             for (auto& c : l) if (c.page == 0 && c.top == 570 && c.x == 126) c.text = "31.04.2024"; },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"operation amount with three places", [](Layout& l) { replace_cell(l, "-12.00 $", "-12.001 $"); },
         "не разобрана строка 03.03.2024: \"-12.001 $ -1 140.50 ₽ Кафе Paris\""},
    };
    return all;
}

TEST(TBankErrors, EachBrokenFixtureReachesItsMessage) {
    for (const Mutation& m : mutations()) {
        Layout l = testing::tbank_statement();
        m.apply(l);
        auto st = parse_layout(l);
        // A layout that parses has no error to read, so this stops the test; a wrong message only
        // marks the case and the loop goes on.
        ASSERT_FALSE(st) << m.name;
        EXPECT_EQ(st.error(), m.message) << m.name;
    }
}

}  // namespace
}  // namespace korvelin::parsers
