/*
 * Checks the cifra statement parser on made-up page layouts, where the place of a cell decides
 * whether it is read as a requisite, an amount, a purpose or the creation date. Tests change a
 * copy of the fixture by text or by coordinates, parse it and compare the resulting fields.
 * Amounts are printed like 15,000.00, and a separate Дт or Кт mark gives a balance its sign. The
 * parser accepts balances that do not add up, so tests of the arithmetic also call
 * reconcile_totals. A closing table ties single changes to their exact error messages.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "import/reconcile.hpp"
#include "parsers/cifra.hpp"
#include "support/cifra_statement.hpp"
#include "support/days.hpp"
#include "support/parsed_statement_checks.hpp"

namespace korvelin::parsers {
namespace {

using testing::Layout;
using testing::layout_lines;

using testing::ymd;

// Builds the lines anew on each call, so a test can go on changing one layout and parse it again.
Result<statement::Statement> parse_layout(const Layout& layout) { return cifra::parse(layout_lines(layout)); }

TEST(CifraStatement, ReadsDocumentsBalancesAndTotalsAndReconciles) {
    const auto parsed = testing::parse_through_table(testing::cifra_statement(), cifra::detect);
    ASSERT_TRUE(parsed);
    const statement::Statement& st = *parsed;

    EXPECT_EQ(st.bank, "cifra");
    EXPECT_EQ(st.contract, "40817810500000001234");
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(st.period_from, ymd(2024, 3, 1));
    EXPECT_EQ(st.period_to, ymd(2024, 3, 31));
    EXPECT_EQ(st.created, ymd(2024, 4, 1));
    EXPECT_EQ(st.opening->to_string(), "15000.00");
    EXPECT_EQ(st.closing->to_string(), "51704.83");
    EXPECT_EQ(st.footer_expense->to_string(), "17095.17");
    EXPECT_EQ(st.footer_income->to_string(), "53800.00");
    EXPECT_FALSE(st.footer_count || st.account_title || st.balance);

    testing::expect_operations(st, testing::cifra_operations());
    // The printed figures fit together: 15000.00 + 53800.00 - 17095.17 = 51704.83.
    EXPECT_EQ(import::reconcile_totals(st), std::vector<std::string>{});
}

TEST(CifraStatement, KindFollowsTheCorrespondentAccount) {
    // The start of the account number decides the kind. The row remains a debit of 99.00
    // throughout, and yet an account beginning with 30233 gives sbp_in, so the sign of the amount
    // is not consulted.
    const std::pair<const char*, const char*> kinds[] = {
        {"70601810000000000003", "fee"},
        {"30233810000000000001", "sbp_in"},
        {"30232810000000000002", "transfer_out"},
        {"40817810900000000055", "other"},
        {"30101810145250000974", "other"},
    };
    for (const auto& [account, kind] : kinds) {
        Layout l = testing::cifra_statement();
        testing::replace_cell(l, "70601810000000000003", account);
        auto st = parse_layout(l);
        ASSERT_TRUE(st) << st.error();
        // "other" is a kind in its own right: the field must be set even for accounts that belong
        // to no special group. The check also guards the dereference below.
        ASSERT_TRUE(st->operations[3].kind) << account;
        EXPECT_EQ(statement::op_kind_text(*st->operations[3].kind), kind) << account;
    }
}

TEST(CifraStatement, DebitBalancesAreNegativeAndStillReconcile) {
    Layout l = testing::cifra_statement();
    // The turnovers stay as they are, so the new closing balance follows from them: -70,000.00 +
    // 53,800.00 - 17,095.17 = -33,295.17. Both balances are printed without a sign, and the mark
    // beside them makes them negative.
    testing::replace_cell(l, "15,000.00", "70,000.00");
    testing::cell_at(l, 0, 340, 740).text = "RUR Дт";
    testing::replace_cell(l, "51,704.83", "33,295.17");
    // The row is found through its amount cell, so the amount has to be replaced before this
    // lookup.
    testing::cell_at(l, 2, 340, testing::cell(l, "33,295.17").top).text = "RUR Дт";
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->opening->to_string(), "-70000.00");
    EXPECT_EQ(st->closing->to_string(), "-33295.17");
    EXPECT_EQ(import::reconcile_totals(*st), std::vector<std::string>{});

    // The same closing marked Кт no longer agrees with the operations.
    testing::cell_at(l, 2, 340, testing::cell(l, "33,295.17").top).text = "RUR Кт";
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    // Parsing still succeeds, as the disagreement is for reconcile_totals to find. Its message
    // gives the computed balance first and the printed one second.
    EXPECT_EQ(import::reconcile_totals(*st),
              std::vector<std::string>{"остаток по операциям -33295.17, в выписке 33295.17"});
}

TEST(CifraStatement, CreditWinsOverDebitAndAnEmptyCreditFallsBack) {
    Layout l = testing::cifra_statement();
    const double top = testing::cell(l, "99.00").top;
    // Shares the height of the 99.00 debit, so the row now has an amount in both columns. The
    // credit is taken, with a positive sign.
    l.push_back({0, 340, top, "5.00"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[3].amount.to_string(), "5.00");

    // The cell stays and only its text goes. An empty credit must count as no credit, not as an
    // amount that cannot be read.
    testing::cell_at(l, 0, 340, top).text = "";
    st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[3].amount.to_string(), "-99.00");
}

TEST(CifraStatement, RequisitesAreReadLeftToRightWhateverTheLineOrder) {
    Layout l = testing::cifra_statement();
    const double top = testing::cell(l, "05.03.2024").top;
    auto lines = layout_lines(l);
    // Put the 05.03.2024 row's requisite cells in reverse order in the list.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Picks the requisite cells of one row by their x range. Positions in the list are
        // collected, not the lines themselves, so that the swaps below act on the list the parser
        // gets.
        if (lines[i].page == 0 && lines[i].x >= 56.6 && lines[i].x < 250 && lines[i].y == top) at.push_back(i);
    }
    // The swaps below use positions 0 to 3: with fewer cells they would index past the end, and
    // with more the order would not be fully reversed.
    ASSERT_EQ(at.size(), 4u);
    // Swapping the outer pair and then the inner one turns 0 1 2 3 into 3 2 1 0. Each line keeps
    // its x, so a parser that sorts by x still sees the printed order.
    std::swap(lines[at[0]], lines[at[3]]);
    std::swap(lines[at[1]], lines[at[2]]);
    auto st = cifra::parse(lines);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[2].doc_id, "17");
    EXPECT_EQ(st->operations[2].kind, statement::OpKind::transfer_out);
}

TEST(CifraStatement, PurposeBeforeTheFirstDocumentIsIgnored) {
    Layout l = testing::cifra_statement();
    // Lies in the purpose column, where text belongs to the document above it. No document has
    // begun yet, so the text must be dropped and not put in front of the first description.
    l.push_back({0, 398.4, 730, "Справочно: все суммы в рублях"});
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->operations[0].description, "Заработная плата за февраль 2024 НДС не облагается");
}

TEST(CifraStatement, CreationDateIsTheLastAtTheRightOfTheLastPage) {
    Layout l = testing::cifra_statement();
    // Joins the fixture's own 01.04.2024 on the last page and wins over it as the later of the
    // two. The date added to page 1 is passed over, although it is later still.
    l.push_back({2, 450, 20, "02.04.2024"});
    l.push_back({1, 450, 10, "05.04.2024"});  // another page
    auto st = parse_layout(l);
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->created, ymd(2024, 4, 2));

    Layout none = testing::cifra_statement();
    // The bound is strict, so an x of exactly 400 does not count. Without a creation date the
    // field stays empty and parsing succeeds, whereas the alfa parser reports an error.
    testing::cell(none, "01.04.2024").x = 400;  // not right of 400
    st = parse_layout(none);
    ASSERT_TRUE(st) << st.error();
    EXPECT_FALSE(st->created);
}

TEST(CifraErrors, EachBrokenFixtureReachesItsMessage) {
    using namespace testing;
    // When no period is found, the message quotes the header cells joined by blanks up to the
    // opening balance, so a change to any of those fixture texts also changes the expected string.
    // Requisites are counted in words, not cells: a document needs four, and cutting "18 17" down
    // to "18" leaves three. A wrong count is reported with its number, and a bank code of 8 digits
    // or an account of 19 as a wrong length.
    const std::vector<Mutation> breaks = {
        {"no period",
         [](Layout& l) { replace_cell(l, "Операции за период с 01.03.2024 по 31.03.2024", "Операции за март 2024"); },
         "нет периода в \"АО «Цифра банк» Выписка по лицевому счёту Лицевой счёт № 40817810500000001234 "
         "Владелец: Тестова Анна Петровна Операции за март 2024 Входящий остаток 15,000.00 RUR Кт\""},
        {"period day out of range",
         [](Layout& l) {
             // 32.03.2024 has the shape of a date, so the period is found and the error comes from
             // the calendar check instead.
             replace_cell(l, "Операции за период с 01.03.2024 по 31.03.2024", "Операции за период с 01.03.2024 по 32.03.2024");
         },
         "не дата \"32.03.2024\": такого дня нет в календаре"},
        {"account without its sign",
         [](Layout& l) { replace_cell(l, "Лицевой счёт № 40817810500000001234", "Лицевой счёт 40817810500000001234"); },
         "в выписке нет: лицевой счёт"},
        {"opening too large", [](Layout& l) { replace_cell(l, "15,000.00", "99,999,999,999,999,999,999.00"); },
         "не сумма \"99,999,999,999,999,999,999.00\": сумма слишком большая"},
        {"debit turnover too large", [](Layout& l) { replace_cell(l, "17,095.17", "99,999,999,999,999,999,999.00"); },
         "не сумма \"99,999,999,999,999,999,999.00\": сумма слишком большая"},
        {"three requisite words", [](Layout& l) { replace_cell(l, "18 17", "18"); },
         "реквизиты документа 07.03.2024: 3 слов"},
        {"five requisite words",
         [](Layout& l) { replace_cell(l, "1234 16 044525974 30233810000000000001", "1234 16 7 044525974 30233810000000000001"); },
         "реквизиты документа 02.03.2024: 5 слов"},
        {"correspondent account of 19 digits", [](Layout& l) { replace_cell(l, "70601810000000000003", "7060181000000000003"); },
         "реквизиты документа 07.03.2024: БИК или корр. счёт не той длины"},
        {"bank code of 8 digits",
         [](Layout& l) { cell_at(l, 0, 140, cell(l, "05.03.2024").top).text = "04452597"; },
         "реквизиты документа 05.03.2024: БИК или корр. счёт не той длины"},
        {"no amount", [](Layout& l) { remove_cell(l, "99.00"); }, "нет суммы 07.03.2024"},
        {"debit with three places", [](Layout& l) { replace_cell(l, "12,345.67", "12,345.678"); },
         "больше двух знаков после запятой: \"12,345.678\""},
        {"credit in words", [](Layout& l) { replace_cell(l, "50,000.00", "пятьдесят тысяч"); },
         "не сумма \"пятьдесят тысяч\": Invalid decimal: empty"},
        {"document day out of range", [](Layout& l) { replace_cell(l, "10.03.2024", "31.04.2024"); },
         "не дата \"31.04.2024\": такого дня нет в календаре"},
        {"creation day out of range", [](Layout& l) { replace_cell(l, "01.04.2024", "32.04.2024"); },
         "не дата \"32.04.2024\": такого дня нет в календаре"},
    };
    // Ends the run over the same fixture that the first test reads without error, so an entry's
    // message is owed to its change alone.
    expect_each_error(testing::cifra_statement(), breaks, cifra::parse);
}

}  // namespace
}  // namespace korvelin::parsers
