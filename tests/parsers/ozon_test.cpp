/*
 * Checks the Ozon statement parser on lines made from one fixture layout. A test takes the
 * fixture, changes, adds or removes cells, turns it into text lines and compares the parsed
 * statement or the exact error text. The label lookup and the currency mapping are also called
 * directly on small inputs. Several checks address an operation by its index, so reordering the
 * fixture's table rows breaks them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import/reconcile.hpp"
#include "parsers/ozon.hpp"
#include "support/days.hpp"
#include "support/ozon_statement.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;
using testing::layout_lines;

using testing::ymd;

// Calls the Ozon parser directly, without a detection step, so a changed cell shows up as a parser
// result or error and not as an unrecognised format.
Result<statement::Statement> parse_layout(const Layout& layout) { return ozon::parse(layout_lines(layout)); }

TEST(OzonStatement, ReadsHeaderTableAndTotalsAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::ozon_statement(), ozon::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "ozon");
    EXPECT_EQ(st.contract, "40817810100000007777");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.account_title, "Лицевой счёт");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    // The four figures fit together: 5000.00 + 12511.34 - 7099.50 = 10411.84. Changing one of them
    // in the fixture needs a matching change in another.
    EXPECT_EQ(st.opening->to_string(), "5000.00");
    EXPECT_EQ(st.closing->to_string(), "10411.84");
    EXPECT_EQ(st.footer_income->to_string(), "12511.34");
    EXPECT_EQ(st.footer_expense->to_string(), "7099.50");
    // Passes only when neither the operation count nor the balance is set.
    EXPECT_FALSE(st.footer_count || st.balance);

    testing::expect_operations(st, testing::ozon_operations());
    // Comparing with an empty vector, and not just testing for emptiness, makes a failure print
    // the messages themselves.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(OzonStatement, KindComesFromTheStartOfThePurpose) {
    struct Case {
        const char* purpose;
        const char* amount;
        std::optional<statement::OpKind> kind;
    };
    // A refund keeps its kind with either sign, while the SBP transfer is recognised only as
    // income. The fifth purpose also speaks of a transfer through SBP but does not begin with
    // "Перевод от", and the last one lacks the "товаров/" of the card purchase. An empty kind is
    // not an error: the row must still parse.
    const Case cases[] = {
        {.purpose = "Возврат оплаты OZON.RU", .amount = "+499.00 ₽", .kind = statement::OpKind::refund},
        {.purpose = "Возврат оплаты OZON.RU", .amount = "-499.00 ₽", .kind = statement::OpKind::refund},
        {.purpose = "Перевод от Петрова через СБП", .amount = "+499.00 ₽", .kind = statement::OpKind::sbp_in},
        {.purpose = "Перевод от Петрова через СБП", .amount = "-499.00 ₽", .kind = std::nullopt},
        {.purpose = "Входящий перевод через СБП", .amount = "+499.00 ₽", .kind = std::nullopt},
        {.purpose = "Оплата товаров/услуг OZON.RU", .amount = "-499.00 ₽", .kind = statement::OpKind::card_purchase},
        {.purpose = "Оплата услуг OZON.RU", .amount = "-499.00 ₽", .kind = std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh fixture, since the replacements look for the original purpose
        // and amount, which an earlier case would have overwritten.
        Layout l = testing::ozon_statement();
        testing::replace_cell(l, "Возврат оплаты OZON.RU", c.purpose);
        testing::replace_cell(l, "+499.00 ₽", c.amount);
        auto st = parse_layout(l);
        ASSERT_TRUE(st) << st.error();
        // Index 2 is the third operation, the row that held the refund and +499.00 before the
        // replacements.
        EXPECT_EQ(st->operations[2].kind, c.kind) << c.purpose << " " << c.amount;
    }
}

TEST(OzonStatement, PageNumbersAndLinesAfterTheTotalsAreNotRead) {
    Layout l = testing::ozon_statement();
    // Page numbers in the document and purpose columns stay out of the rows.
    l.push_back({0, 159.7, 40, "7"});
    // The fields are page, x, height on the page and text. Pages count from zero, so this number
    // lands on the second page.
    l.push_back({1, 224.7, 50, "12"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // A page number read into a row would change its document id or its purpose, so the unchanged
    // texts show that both numbers were left out.
    EXPECT_EQ(st->operations[3].doc_id, "4567891");
    EXPECT_EQ(st->operations[5].description, "Перевод между своими счетами");
    // The fixture's table printed again after the totals, with a broken amount, is
    // never reached.
    EXPECT_EQ(st->operations.size(), 8u);
}

TEST(OzonStatement, AmountsWithBlanksAndSigns) {
    Layout l = testing::ozon_statement();
    // A blank after the sign and blanks between the thousands must not stop the conversion: "+ 1
    // 000 012.34 ₽" becomes 1000012.34.
    testing::replace_cell(l, "+12.34 ₽", "+ 1 000 012.34 ₽");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[7].amount.to_string(), "1000012.34");
    // A later amount cell on the row replaces an earlier one.
    l.push_back({2, 400, 760, "-1.00 ₽"});
    // The layout still holds the replaced cell from above, so the row now has two amounts. The
    // result is -1.00, neither the first amount nor a sum.
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[7].amount.to_string(), "-1.00");
}

TEST(OzonValueAfter, RestOfTheFirstLineStartingWithTheLabel) {
    const std::vector<pdf::TextLine> lines = {
        {"Валюта:   РОССИЙСКИЙ РУБЛЬ  ", 0, 700, 40}, {"Валюта: другая", 0, 690, 40}, {"Валюта:", 0, 680, 40}};
    // Two lines carry this label with a value and the first one wins. Blanks around the value are
    // cut, the one between its words stays.
    EXPECT_EQ(*ozon::value_after(lines, "Валюта:"), "РОССИЙСКИЙ РУБЛЬ");
    // Skipping two lines leaves the bare label, which gives an empty string and no error. Only an
    // absent label is an error, so a caller has to deal with an empty value itself.
    EXPECT_EQ(*ozon::value_after(std::span(lines).subspan(2), "Валюта:"), "");
    EXPECT_EQ(ozon::value_after(lines, "Период выписки:").error(), "в выписке нет: Период выписки:");
}

TEST(OzonCurrencyCode, OnlyTheUpperCaseRoubleName) {
    EXPECT_EQ(*ozon::currency_code("РОССИЙСКИЙ РУБЛЬ"), "RUB");
    // The comparison is exact, so letter case and even a trailing blank matter. value_after trims
    // its result, so a padded currency line still matches.
    for (const char* name : {"Российский рубль", "ДОЛЛАР США", "", "РОССИЙСКИЙ РУБЛЬ "}) {
        EXPECT_EQ(ozon::currency_code(name).error(), std::string("валюта справки не поддержана: ") + name);
    }
}

TEST(OzonErrors, EachBrokenFixtureReachesItsMessage) {
    using namespace testing;
    // These texts identify the fixture cells to remove or replace and must follow the fixture when
    // it changes. The lambdas hold them by reference, which works because the table is used up
    // before the test returns.
    const std::string account = "Номер лицевого счёта: № 40817810100000007777";
    const std::string period = "Период выписки: 01.03.2024 – 31.03.2024";
    const std::string created = "Дата и время формирования документа: 01.04.2024 09:15:00";
    // An entry holds a name, a change to the fixture and the full expected message. The period
    // with 31.06 also uses a long dash where the fixture has a short one, and the complaint is
    // about the day, so both dashes are accepted. An amount with three decimal places is refused,
    // not rounded.
    const std::vector<Mutation> breaks = {
        {"no account label", [&](Layout& l) { remove_cell(l, account); }, "в выписке нет: Номер лицевого счёта:"},
        {"no period label", [&](Layout& l) { remove_cell(l, period); }, "в выписке нет: Период выписки:"},
        // The account number is missed only after the period and the creation label.
        {"no period label, short account",
         [&](Layout& l) {
             // Two faults at once: the period is gone and the account has 19 digits where the
             // fixture has 20. The message names the period, which pins the order of the checks.
             remove_cell(l, period);
             replace_cell(l, account, "Номер лицевого счёта: № 4081781010000000777");
         },
         "в выписке нет: Период выписки:"},
        {"period without dates", [&](Layout& l) { replace_cell(l, period, "Период выписки: март 2024"); },
         "нет периода в \"март 2024\""},
        {"period end out of range",
         [&](Layout& l) { replace_cell(l, period, "Период выписки: 01.03.2024 — 31.06.2024"); },
         "не дата \"31.06.2024\": такого дня нет в календаре"},
        {"no creation label", [&](Layout& l) { remove_cell(l, created); },
         "в выписке нет: Дата и время формирования документа:"},
        {"account without its sign",
         [&](Layout& l) { replace_cell(l, account, "Номер лицевого счёта: 40817810100000007777"); },
         "в выписке нет: номер лицевого счёта"},
        {"no currency label", [](Layout& l) { remove_cell(l, "Валюта: РОССИЙСКИЙ РУБЛЬ"); }, "в выписке нет: Валюта:"},
        {"currency in mixed case", [](Layout& l) { replace_cell(l, "Валюта: РОССИЙСКИЙ РУБЛЬ", "Валюта: Российский рубль"); },
         "валюта справки не поддержана: Российский рубль"},
        {"creation day out of range",
         [&](Layout& l) { replace_cell(l, created, "Дата и время формирования документа: 32.04.2024 09:15:00"); },
         "не дата \"32.04.2024\": такого дня нет в календаре"},
        {"no opening", [](Layout& l) { remove_cell(l, "Входящий остаток: 5 000.00 ₽"); },
         "в выписке нет: Входящий остаток:"},
        {"opening in words", [](Layout& l) { replace_cell(l, "Входящий остаток: 5 000.00 ₽", "Входящий остаток: нет"); },
         "не сумма \"нет\": Invalid decimal: empty"},
        {"no closing", [](Layout& l) { remove_cell(l, "Исходящий остаток: 10 411.84 ₽"); },
         "в выписке нет: Исходящий остаток:"},
        {"closing with three places",
         [](Layout& l) { replace_cell(l, "Исходящий остаток: 10 411.84 ₽", "Исходящий остаток: 10 411.845 ₽"); },
         "больше двух знаков после запятой: \"10 411.845 ₽\""},
        {"no income total", [](Layout& l) { remove_cell(l, "Итого зачислений за период: 12 511.34 ₽"); },
         "в выписке нет: Итого зачислений за период:"},
        {"no expense total", [](Layout& l) { remove_cell(l, "Итого списаний за период: 7 099.50 ₽"); },
         "в выписке нет: Итого списаний за период:"},
        {"amount with a comma", [](Layout& l) { replace_cell(l, "-2 499.00 ₽", "-2 499,00 ₽"); },
         "не сумма операции: \"-2 499,00 ₽\""},
        {"amount without a sign", [](Layout& l) { replace_cell(l, "-350.00 ₽", "350.00 ₽"); },
         "не сумма операции: \"350.00 ₽\""},
        {"amount too large", [](Layout& l) { replace_cell(l, "+2 000.00 ₽", "+99 999 999 999 999 999 999.00 ₽"); },
         "не сумма \"99 999 999 999 999 999 999.00\": сумма слишком большая"},
        {"operation day out of range", [](Layout& l) { replace_cell(l, "18.03.2024 10:10:10", "31.02.2024 10:10:10"); },
         "не дата \"31.02.2024\": такого дня нет в календаре"},
        {"amount below the row", [](Layout& l) { cell(l, "-1 250.50 ₽").top -= 9; },
         "в выписке нет: сумма операции 12.03.2024 13:30:00"},
    };
    // In the last entry the amount sits 9 units lower, as heights grow upwards. It no longer
    // belongs to its row, so the message names that operation by date and time.
    expect_each_error(testing::ozon_statement(), breaks, ozon::parse);
}

}  // namespace
}  // namespace korvelin::parsers
