/*
 * Runs rshb::parse on a synthetic statement made of text cells at known page coordinates. A test
 * copies the good layout, changes a few cells, turns it into text lines and compares the parsed
 * statement or the error text with what the change should cause. Cells are addressed by text or by
 * position, so the tests depend on the coordinates of the shared fixture. Two helpers of the
 * parser, value_below and country_currency, are also called directly. The last test walks a table
 * of broken layouts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/reconcile.hpp"
#include "parsers/rshb.hpp"
#include "store/import/fingerprint.hpp"
#include "support/days.hpp"
#include "support/parsed_statement_checks.hpp"
#include "support/rshb_statement.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;
using testing::layout_lines;

using testing::ymd;

Result<statement::Statement> parse_layout(const Layout& layout) { return rshb::parse(layout_lines(layout)); }

TEST(RshbStatement, ReadsHeaderRowsAndFeesAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::rshb_statement(), rshb::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "rshb");
    EXPECT_EQ(st.contract, "40817810300000004321");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    EXPECT_EQ(st.opening->to_string(), "10000.00");
    EXPECT_EQ(st.closing->to_string(), "44305.20");
    EXPECT_FALSE(st.footer_count || st.footer_expense || st.footer_income || st.account_title || st.balance);

    testing::expect_operations(st, testing::rshb_operations());
    // reconcile_totals returns its complaints as text, so an empty list means the totals agree.
    // Balances of 10000.00 and 44305.20 leave 34305.20 for the operations, fees included, to add
    // up to.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(RshbStatement, FeeFingerprintDiffersFromItsRows) {
    auto st = parse_layout(testing::rshb_statement());
    ASSERT_TRUE(st) << st.error();
    const auto& ops = st->operations;
    // The fixture's nine rows take indexes 0 to 8 and the fees come after them in row order, so
    // ops[9] is the fee of ops[3] and ops[10] the fee of ops[6].
    EXPECT_NE(store::import::fingerprint(ops[3]), store::import::fingerprint(ops[9]));
    EXPECT_NE(store::import::fingerprint(ops[6]), store::import::fingerprint(ops[10]));

    // Even a commission equal to the row's amount makes a distinct operation.
    Layout l = testing::rshb_statement();
    // The cell at x 300 holds the commission of row 7. Filling it adds a third fee, so 11
    // operations become 12 and the new fee lands last, at index 11.
    testing::cell_at(l, 2, 300, 780).text = "-800.00 ₽";
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 12u);
    const auto& row = st->operations[7];
    const auto& fee = st->operations[11];
    EXPECT_EQ(fee.amount, row.amount);
    EXPECT_EQ(fee.description, "Комиссия: Оплата услуг связи");
    EXPECT_NE(store::import::fingerprint(row), store::import::fingerprint(fee));
}

TEST(RshbStatement, ForeignRowsTakeTheirKindFromTheSignAndTheirCurrencyFromTheCountry) {
    Layout l = testing::rshb_statement();
    testing::replace_cell(l, "345.60 ₽", "0.00 ₽");
    // THAILAND begins with THA but is not that code: the currency stays unset, while the foreign
    // amount 600.00 is kept and the row still parses.
    testing::replace_cell(l, "THA, BANGKOK, 7-ELEVEN **5678", "THAILAND **5678");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[4].kind, statement::OpKind::refund);  // amount zero
    EXPECT_EQ(st->operations[4].op_currency, "TRY");
    EXPECT_EQ(st->operations[2].op_currency, std::nullopt);
    EXPECT_EQ(st->operations[2].op_amount->to_string(), "600.00");
    EXPECT_EQ(st->operations[2].description, "THAILAND");
}

// A row whose description is printed only on the lines below it: the row's own part of
// the description is empty, and nothing taken from the description starts with a blank.
TEST(RshbStatement, DescriptionOnlyBelowTheRowStartsWithItsText) {
    Layout l = testing::rshb_statement();
    testing::remove_cell(l, "THA, BANGKOK, 7-ELEVEN **5678");
    // Cells are page, x, top, text, and top falls towards the foot of the page. The row stands at
    // 595, so these lines, at 586 and 577, continue it and are joined in that order with single
    // blanks.
    l.push_back({0, 362, 586, "THA, BANGKOK,"});
    l.push_back({0, 362, 577, "7-ELEVEN"});
    // A commission on the same row shows that the fee copies the joined description, not the row's
    // own empty part. Row 2 precedes the other rows with fees, so its fee is ops[9].
    testing::cell_at(l, 0, 300, 595).text = "-10.00 ₽";
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 12u);
    const statement::ParsedOperation& op = st->operations[2];
    EXPECT_EQ(op.description, "THA, BANGKOK, 7-ELEVEN");
    EXPECT_EQ(op.card, std::nullopt);
    EXPECT_EQ(op.op_currency, "THB");
    EXPECT_EQ(st->operations[9].description, "Комиссия: THA, BANGKOK, 7-ELEVEN");
}

TEST(RshbStatement, CardSuffixIsCutWhereverItRecurs) {
    Layout l = testing::rshb_statement();
    testing::replace_cell(l, "ПЯТЁРОЧКА 1234 МОСКВА **5678", "ПЯТЁРОЧКА **5678 МОСКВА**5678");
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[1].card, "5678");
    EXPECT_EQ(st->operations[1].description, "ПЯТЁРОЧКА МОСКВА");
}

TEST(RshbStatement, RowsAreFoundByPosition) {
    Layout l = testing::rshb_statement();
    // A date on the heading's row starts no row.
    l.push_back({0, 27, 669, "01.03.2024"});
    // A line of the row's own line left of the cells band is not a cell.
    l.push_back({0, 95, 650, "лишнее"});
    // A line below the row counts only in the description column.
    l.push_back({0, 300, 641, "не описание"});
    l.push_back({0, 364, 632, "продолжение"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 11u);
    EXPECT_EQ(st->operations[0].description, "Зачисление заработной платы ООО «Агроснаб» продолжение");

    // Two equal rows both stay.
    Layout twice = testing::rshb_statement();
    for (const testing::Cell& c : testing::rshb_statement()) {
        // Repeats the lines from 771 to 780 of the third page 60 units lower, 780 becoming 720.
        // One row lies between the pair, so they are operations 7 and 9, and the two fees move to
        // 10 and 11.
        if (c.page == 2 && c.top <= 780 && c.top >= 771) twice.push_back({c.page, c.x, c.top - 60, c.text});
    }
    st = parse_layout(twice);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(st->operations.size(), 12u);
    EXPECT_EQ(st->operations[7].description, st->operations[9].description);
    EXPECT_EQ(st->operations[7].amount, st->operations[9].amount);
}

TEST(RshbStatement, EmptyTableGivesNoOperations) {
    Layout l;
    for (const testing::Cell& c : testing::rshb_statement()) {
        // The limit of 680 keeps the header and the line that opens the table, and drops the
        // heading row at 669 and what is under it. A statement with no rows is a valid result, not
        // an error.
        if (c.page == 0 && c.top >= 680) l.push_back(c);
    }
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_TRUE(st->operations.empty());
}

// Tests the window in which value_below accepts a value: more than 8 and less than 20 units below
// the label, and less than 3 units to either side. The cases sit on each limit and just inside it:
// 8, 20 and 3 fail while 8.5, 19.9 and 2.9 pass.
TEST(RshbValueBelow, FindsOnlyWhatLiesUnderTheFirstLabel) {
    using pdf::TextLine;
    const std::string label = "Дата выписки:";
    struct Case {
        const char* name;
        double dy;  // how far below the label
        double dx;
        bool found;
    };
    const Case cases[] = {
        {.name = "12 below", .dy = 12, .dx = 0, .found = true},
        {.name = "8 below", .dy = 8, .dx = 0, .found = false},
        {.name = "8.5 below", .dy = 8.5, .dx = 0, .found = true},
        {.name = "19.9 below", .dy = 19.9, .dx = 0, .found = true},
        {.name = "20 below", .dy = 20, .dx = 0, .found = false},
        {.name = "2.9 aside", .dy = 12, .dx = 2.9, .found = true},
        {.name = "3 aside", .dy = 12, .dx = 3, .found = false},
        {.name = "3 aside left", .dy = 12, .dx = -3, .found = false},
    };
    for (const Case& c : cases) {
        // A TextLine lists text, page, y, x, whereas a layout cell lists page, x, top, text.
        const std::vector<TextLine> lines = {{label, 0, 700, 200}, {"01.04.2024", 0, 700 - c.dy, 200 + c.dx}};
        auto value = rshb::value_below(lines, label);
        EXPECT_EQ(bool(value), c.found) << c.name;
        if (value) {
            EXPECT_EQ(*value, "01.04.2024") << c.name;
        } else {
            EXPECT_EQ(value.error(), "в выписке нет: Дата выписки:") << c.name;
        }
    }

    // Another page does not count, and a second label with a value is not tried.
    const std::vector<TextLine> twice = {
        {label, 0, 700, 200}, {"01.04.2024", 1, 688, 200}, {label, 1, 500, 200}, {"02.04.2024", 1, 488, 200}};
    EXPECT_EQ(rshb::value_below(twice, label).error(), "в выписке нет: Дата выписки:");
}

TEST(RshbCountryCurrency, KnowsSixCountries) {
    // The lookup wants the exact code: lower case and a trailing blank both miss. A miss is an
    // empty optional, not an error, so a row from elsewhere can still be parsed.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"VNM", "VND"}, {"THA", "THB"}, {"CHN", "CNY"}, {"KAZ", "KZT"}, {"TUR", "TRY"},
        {"ARE", "AED"}, {"USA", std::nullopt}, {"tha", std::nullopt}, {"THA ", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [country, currency] : cases) EXPECT_EQ(rshb::country_currency(country), currency) << country;
}

TEST(RshbErrors, EachBrokenFixtureReachesItsMessage) {
    using namespace testing;
    const std::string opening_line = "Операции за период с 01.03.2024 по 31.03.2024";
    // Twenty nines in a valid shape: the commas are accepted as thousands separators, so the text
    // passes as a number and fails only on its size.
    const std::string too_large = "-99,999,999,999,999,999,999.00";
    // Some entries keep a cell and only move it: the creation date at top 763 is too near its
    // label, and the closing balance at x 203 is 3 units aside, both outside the window of
    // value_below. The lambdas may capture the strings above by reference because the list is used
    // up before this function returns.
    const std::vector<Mutation> breaks = {
        {"no table opening", [&](Layout& l) { remove_cell(l, opening_line); }, "в выписке нет: период"},
        {"opening without dates", [&](Layout& l) { replace_cell(l, opening_line, "Операции за период: март 2024"); },
         "нет периода в \"Операции за период: март 2024\""},
        {"period day out of range",
         [&](Layout& l) { replace_cell(l, opening_line, "Операции за период с 01.03.2024 по 31.09.2024"); },
         "не дата \"31.09.2024\": такого дня нет в календаре"},
        {"no account under its label", [](Layout& l) { remove_cell(l, "40817810300000004321"); },
         "в выписке нет: Выписка по счёту:"},
        {"creation date too close", [](Layout& l) { cell(l, "01.04.2024").top = 763; },
         "в выписке нет: Дата выписки:"},
        {"no opening label", [](Layout& l) { remove_cell(l, "Сумма входящего остатка:"); },
         "в выписке нет: Сумма входящего остатка:"},
        {"closing aside its label", [](Layout& l) { cell(l, "44 305,20 ₽").x = 203; },
         "в выписке нет: Сумма исходящего остатка:"},
        {"creation day out of range", [](Layout& l) { replace_cell(l, "01.04.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"opening in words", [](Layout& l) { replace_cell(l, "10 000,00 ₽", "десять тысяч"); },
         "не сумма \"десять тысяч\": Invalid decimal: empty"},
        {"closing with three places", [](Layout& l) { replace_cell(l, "44 305,20 ₽", "44 305,205 ₽"); },
         "больше двух знаков после запятой: \"44 305,205 ₽\""},
        {"no rouble sign after the amount", [](Layout& l) { replace_cell(l, "-800.00 ₽", "-800.00"); },
         "не разобрана строка 20.03.2024: \"20.03.2024 -800.00 ₽ -800.00 0.00 ₽ Оплата услуг связи\""},
        {"row day out of range", [](Layout& l) { replace_cell(l, "15.03.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"rouble amount too large", [&](Layout& l) { replace_cell(l, "-1,380.00 ₽", too_large + " ₽"); },
         "не сумма \"" + too_large + "\": сумма слишком большая"},
        {"booking day out of range", [](Layout& l) { replace_cell(l, "14.03.2024", "30.02.2024"); },
         "не дата \"30.02.2024\": такого дня нет в календаре"},
        {"foreign amount too large", [&](Layout& l) { replace_cell(l, "-15.00", too_large); },
         "не сумма \"" + too_large + "\": сумма слишком большая"},
        {"commission too large", [&](Layout& l) { replace_cell(l, "30.00 ₽", too_large + " ₽"); },
         "не сумма \"" + too_large + "\": сумма слишком большая"},
    };
    expect_each_error(testing::rshb_statement(), breaks, rshb::parse);
}

}  // namespace
}  // namespace korvelin::parsers
