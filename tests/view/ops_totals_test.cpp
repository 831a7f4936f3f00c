/*
 * Exercises the running sums behind an operations view. Each test builds operations by hand,
 * passes them one at a time to add_to_totals along with a ledger book for the rates and a set of
 * cancelled ids, then reads the outcome through totals_to_strings or straight from the sums. State
 * lives only in the OpsTotalsSums that a test carries from call to call, so one total can mix
 * groups and currencies.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/decimal.hpp"
#include "ledger/book.hpp"
#include "support/days.hpp"
#include "view/page_totals.hpp"

namespace korvelin::view::operations {
namespace {

using ledger::LedgerOp;
using ledger::OpGroup;

using testing::march;

// The amount is dereferenced straight from the parse result, so callers must pass a well-formed
// decimal string. Both dates are 5 March, so a rate of 1 March is already in force whichever date
// is used for the lookup.
LedgerOp op(std::int64_t id, std::string currency, std::string_view amount, OpGroup group) {
    LedgerOp o;
    o.id = id;
    o.currency = std::move(currency);
    o.date = march(5);
    o.book_date = march(5);
    o.amount = *Decimal::parse(amount);
    o.group = group;
    return o;
}

// The only rate is four days older than the operations op() makes, so pricing them depends on
// carrying the last known rate forward.
ledger::Book book_with_usd_rate() {
    ledger::Book book;
    book.rates["USD"][march(1)] = *Decimal::parse("90.00");
    return book;
}

TEST(OpsTotals, EmptySelectionIsZero) {
    const records::OpsTotals t = totals_to_strings(OpsTotalsSums{});
    EXPECT_EQ(t.spending_rub, "0.00");
    EXPECT_EQ(t.income_rub, "0.00");
    EXPECT_EQ(t.neutral_rub, "0.00");
    EXPECT_EQ(t.spending, 0u);
    EXPECT_EQ(t.income, 0u);
    EXPECT_EQ(t.neutral, 0u);
    EXPECT_FALSE(t.approx);
    EXPECT_EQ(t.unpriced, 0u);
}

TEST(OpsTotals, BucketsByGroupWithTransfersAndConversionsNeutral) {
    const ledger::Book book;
    OpsTotalsSums sums;
    const CancelSet none;
    // Sums keep their signs. The refund lowers the spending, -300.10 + 50.00 = -250.10, yet still
    // counts as a second operation. The four neutral groups give -700 - 9000 - 1 - 2 = -9703.00.
    ASSERT_TRUE(add_to_totals(sums, op(1, "RUB", "-300.10", OpGroup::spending), book, none));
    ASSERT_TRUE(add_to_totals(sums, op(2, "RUB", "50.00", OpGroup::spending), book, none));  // a refund
    ASSERT_TRUE(add_to_totals(sums, op(3, "RUB", "10000.00", OpGroup::income), book, none));
    ASSERT_TRUE(add_to_totals(sums, op(4, "RUB", "-700.00", OpGroup::transfer), book, none));
    ASSERT_TRUE(add_to_totals(sums, op(5, "RUB", "-9000.00", OpGroup::conversion), book, none));
    ASSERT_TRUE(add_to_totals(sums, op(6, "RUB", "-1.00", OpGroup::outside), book, none));
    ASSERT_TRUE(add_to_totals(sums, op(7, "RUB", "-2.00", OpGroup::unpaired), book, none));
    const records::OpsTotals t = totals_to_strings(sums);
    EXPECT_EQ(t.spending_rub, "-250.10");
    EXPECT_EQ(t.spending, 2u);
    EXPECT_EQ(t.income_rub, "10000.00");
    EXPECT_EQ(t.income, 1u);
    EXPECT_EQ(t.neutral_rub, "-9703.00");
    EXPECT_EQ(t.neutral, 4u);
    EXPECT_FALSE(t.approx);
}

TEST(OpsTotals, CancelledOperationsAreNeverCounted) {
    const ledger::Book book;
    OpsTotalsSums sums;
    // A cancelled id is skipped with a success status, whatever its group. Only id 4 is left to
    // count, hence one spending of -10.00.
    const CancelSet cancelled{1, 2, 3};
    ASSERT_TRUE(add_to_totals(sums, op(1, "RUB", "-1500.00", OpGroup::spending), book, cancelled));
    ASSERT_TRUE(add_to_totals(sums, op(2, "RUB", "1500.00", OpGroup::income), book, cancelled));
    ASSERT_TRUE(add_to_totals(sums, op(3, "USD", "-15.00", OpGroup::spending), book, cancelled));  // no rate, still not unpriced
    ASSERT_TRUE(add_to_totals(sums, op(4, "RUB", "-10.00", OpGroup::spending), book, cancelled));
    const records::OpsTotals t = totals_to_strings(sums);
    EXPECT_EQ(t.spending_rub, "-10.00");
    EXPECT_EQ(t.spending, 1u);
    EXPECT_EQ(t.income, 0u);
    EXPECT_EQ(t.unpriced, 0u);
}

TEST(OpsTotals, ForeignAmountsApproxOrUnpriced) {
    const ledger::Book no_rates;
    OpsTotalsSums unpriced;
    // A missing rate is not an error: the call succeeds, and the operation goes to unpriced
    // instead of the spending count.
    ASSERT_TRUE(add_to_totals(unpriced, op(1, "USD", "-10.00", OpGroup::spending), no_rates, {}));
    EXPECT_EQ(unpriced.unpriced, 1u);
    EXPECT_EQ(unpriced.spending_count, 0u);
    EXPECT_FALSE(unpriced.approx);

    // The bank's own rouble figure is exact.
    OpsTotalsSums own_rub;
    LedgerOp with_rub = op(2, "USD", "-10.00", OpGroup::spending);
    // The rouble figure is given without a sign while the amount is negative. The expected -905.50
    // shows that the sign comes from the amount.
    with_rub.op_amount = *Decimal::parse("905.50");
    with_rub.op_currency = "RUB";
    ASSERT_TRUE(add_to_totals(own_rub, with_rub, no_rates, {}));
    EXPECT_EQ(totals_to_strings(own_rub).spending_rub, "-905.50");
    EXPECT_FALSE(own_rub.approx);

    const ledger::Book rated = book_with_usd_rate();
    OpsTotalsSums approx;
    // -10.00 USD at 90.00 is -900.00, and the rouble operation brings it to -901.00. The exact
    // second operation must not clear the approx flag set by the first.
    ASSERT_TRUE(add_to_totals(approx, op(3, "USD", "-10.00", OpGroup::spending), rated, {}));
    ASSERT_TRUE(add_to_totals(approx, op(4, "RUB", "-1.00", OpGroup::spending), rated, {}));
    const records::OpsTotals t = totals_to_strings(approx);
    EXPECT_EQ(t.spending_rub, "-901.00");
    EXPECT_TRUE(t.approx);
}

TEST(OpsTotals, SumPastTheDecimalRangeFailsInsteadOfShowingAShortTotal) {
    const ledger::Book book;
    OpsTotalsSums sums;
    const CancelSet none;
    const std::string huge = "50000000000000000000000000000";
    ASSERT_TRUE(add_to_totals(sums, op(1, "RUB", huge, OpGroup::income), book, none));
    // One such amount fits the decimal type but the sum of two does not. The failed call must
    // leave the count at 1, so the sums still describe what was added before it.
    const Status second = add_to_totals(sums, op(2, "RUB", huge, OpGroup::income), book, none);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "число слишком большое");
    EXPECT_EQ(totals_to_strings(sums).income, 1u);
}

}  // namespace
}  // namespace korvelin::view::operations
