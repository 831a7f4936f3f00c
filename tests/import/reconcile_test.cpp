/*
 * Compares the totals a statement declares with the sums of its operations. The function under
 * test returns one text for each check that fails, and an empty list means agreement. Totals left
 * unset are not compared, so each test fills in just the fields it is about.
 */
#include <gtest/gtest.h>

#include "import/reconcile.hpp"
#include "statement/operation.hpp"

namespace korvelin::import {
namespace {

using Texts = std::vector<std::string>;
using statement::Statement;

// Only for literals that parse, since the result is dereferenced at once.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

Statement with_amounts(std::initializer_list<const char*> amounts) {
    Statement st;
    for (const char* a : amounts) {
        st.operations.push_back(statement::new_operation(day::from_ymd(2024, 3, 5), dec(a), "операция"));
    }
    return st;
}

TEST(ReconcileTotals, BalanceMustFollowFromTheOperations) {
    Statement st = with_amounts({"-100.00", "-50.00", "30.00"});
    st.opening = dec("1000.00");
    // The operations lead to 1000.00 - 100.00 - 50.00 + 30.00 = 880.00, one hundredth less than
    // this.
    st.closing = dec("880.01");
    EXPECT_EQ(reconcile_totals(st), (Texts{"остаток по операциям 880.00, в выписке 880.01"}));
    st.closing = dec("880.0");  // value, not places, is compared
    EXPECT_EQ(reconcile_totals(st), Texts{});
}

TEST(ReconcileTotals, FooterSumsAgreeWithPositiveTotals) {
    Statement st = with_amounts({"-100.00", "-50.00", "30.00"});
    st.footer_expense = dec("150.00");
    st.footer_income = dec("30.00");
    EXPECT_EQ(reconcile_totals(st), Texts{});
    st.footer_expense = dec("-150.00");  // a total stored with its sign never agrees
    EXPECT_EQ(reconcile_totals(st), (Texts{"расход 150.00, в подвале -150.00"}));
}

TEST(ReconcileTotals, AStatementWithNothingToCompareIsRefused) {
    Statement only_opening;
    // An opening balance without a closing one cannot be checked, so it does not count as a total.
    only_opening.opening = dec("1000.00");
    EXPECT_EQ(reconcile_totals(only_opening), (Texts{"в выписке нет итогов для сверки"}));

    Statement counted = with_amounts({"-1.00"});
    // The count is compared, yet it does not replace the missing sums: both texts are returned.
    counted.footer_count = 2;
    EXPECT_EQ(reconcile_totals(counted), (Texts{"в выписке нет итогов для сверки", "операций 1, в подвале 2"}));
}

TEST(ReconcileTotals, EmptyStatementWithZeroTotalsAgrees) {
    Statement empty;
    // Totals of zero are present and compared; leaving them unset would bring the refusal for
    // having nothing to compare.
    empty.footer_expense = dec("0.00");
    empty.footer_income = dec("0.00");
    EXPECT_EQ(reconcile_totals(empty), Texts{});
}

TEST(ReconcileTotals, ZeroAmountCountsButSumsNothing) {
    Statement st = with_amounts({"0.00", "-10.00"});
    st.footer_count = 2;
    st.footer_expense = dec("10.00");
    st.footer_income = dec("0.00");
    EXPECT_EQ(reconcile_totals(st), Texts{});
}

TEST(ReconcileTotals, ReportsEveryFailingCheckInOrder) {
    Statement st = with_amounts({"-1500.00", "250.50", "0.00"});
    st.footer_count = 4;
    st.footer_expense = dec("1499.00");
    st.footer_income = dec("250.5");
    // 100 - 1500.00 + 250.50 gives -1149.50, and the text quotes the closing balance as written,
    // without added places.
    st.opening = dec("100");
    st.closing = dec("-1150");
    EXPECT_EQ(reconcile_totals(st), (Texts{
                                        "операций 3, в подвале 4",
                                        "расход 1500.00, в подвале 1499.00",
                                        "остаток по операциям -1149.50, в выписке -1150",
                                    }));
    st.footer_income = dec("250.49");
    // Income is reported after the count and the expense and before the balance, hence index 2.
    EXPECT_EQ(reconcile_totals(st)[2], "приход 250.50, в подвале 250.49");
}

TEST(ReconcileTotals, SumsAreRoundedHalfToEvenBeforeComparing) {
    // Statements built from broker operations may carry more places.
    Statement st = with_amounts({"-0.125", "0.135"});
    // 0.125 goes down to the even 0.12 and 0.135 up to the even 0.14; rounding halves up would
    // give 0.13 for the first and fail.
    st.footer_expense = dec("0.12");
    st.footer_income = dec("0.14");
    EXPECT_EQ(reconcile_totals(st), Texts{});
}

}  // namespace
}  // namespace korvelin::import
