/*
 * Pins down the tax arithmetic: tax on a scale, tax on top of other income, the tax a deduction
 * saves and the gross restored from a net. Ordinary amounts come first, then a search that must
 * end, then the largest amounts, also carried through the refund and the salary forecast. Each
 * table is a list of Case values computed in place and compared as text by expect_all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tax/calc.hpp"
#include "tax/forecast.hpp"
#include "tax/iis_refund.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using tax::calc::NDFL_INVEST_SCALE;
using tax::calc::NDFL_SCALE;
using testing::dec;

struct Case {
    const char* what;
    Decimal got;
    const char* want;
};

// Comparing the text also fixes how a result is written, such as whole roubles without kopecks.
void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.got.to_string(), c.want) << c.what;
}

TEST(TaxScale, TaxesMarginsAndGrossFromNet) {
    using namespace tax::calc;
    // A scale without brackets must give no tax, whatever the income.
    const std::vector<tax::NdflBracket> empty;
    // Tax is rounded to whole roubles with halves going up: 13 % of 50 is 6.5, so 7. On top of 2
    // 300 000, another 200 000 costs 100 000 at 13 % and 100 000 at 15 %, 28 000. Taking 400 000
    // off 2 500 000 saves 15 000 above the limit and 39 000 below it. The gross search never tries
    // its lower end: a gross of 3 would already leave 3 after a tax of 0, yet the answer is 4.
    expect_all({
        {"T(0)", scale_tax(dec("0"), NDFL_SCALE), "0"},
        {"T(-5)", scale_tax(dec("-5"), NDFL_SCALE), "0"},
        {"T(3): 0.39", scale_tax(dec("3"), NDFL_SCALE), "0"},
        {"T(4): 0.52", scale_tax(dec("4"), NDFL_SCALE), "1"},
        {"T(50): 6.5 goes up", scale_tax(dec("50"), NDFL_SCALE), "7"},
        {"T(2 400 000), the walk ends at the limit", scale_tax(dec("2400000"), NDFL_SCALE), "312000"},
        {"T(2 400 001): 312 000.15", scale_tax(dec("2400001"), NDFL_SCALE), "312000"},
        {"T(3 000 000)", scale_tax(dec("3000000"), NDFL_SCALE), "402000"},
        {"T(60 000 000), every row", scale_tax(dec("60000000"), NDFL_SCALE), "11602000"},
        {"T(2 400 000.00), kopecks written", scale_tax(dec("2400000.00"), NDFL_SCALE), "312000"},
        {"Ti(3 000 000)", scale_tax(dec("3000000"), NDFL_INVEST_SCALE), "402000"},
        {"Ti(10 000 000)", scale_tax(dec("10000000"), NDFL_INVEST_SCALE), "1452000"},
        {"empty scale", scale_tax(dec("1000000"), empty), "0"},

        {"on top across the limit", invest_tax_on_top(dec("2300000"), dec("200000")), "28000"},
        {"on top of nothing", invest_tax_on_top(dec("0"), dec("100000")), "13000"},
        {"nothing on top", invest_tax_on_top(dec("5000000"), dec("0")), "0"},
        {"excess", excess_over(dec("300000.55"), dec("210000")), "90000.55"},
        {"no excess", excess_over(dec("100"), dec("210000")), "0"},

        {"400 000 off 3 000 000: all at 15 %", marginal_tax(dec("3000000"), dec("400000")), "60000"},
        {"400 000 off 2 500 000: 15 % then 13 %", marginal_tax(dec("2500000"), dec("400000")), "54000"},
        {"400 000 off 300 000: capped by the base", marginal_tax(dec("300000"), dec("400000")), "39000"},
        {"a negative deduction", marginal_tax(dec("3000000"), dec("-400000")), "0"},
        {"a negative base", marginal_tax(dec("-3000000"), dec("400000")), "0"},

        {"gross of 87 000", gross_from_net(dec("87000")), "100000"},
        {"gross of 87 000.40: the next whole rouble", gross_from_net(dec("87000.40")), "100001"},
        {"gross of 1 000 000", gross_from_net(dec("1000000")), "1149425"},
        {"gross of 5 000 000", gross_from_net(dec("5000000")), "5856097"},
        {"gross of 0: lo is never tested", gross_from_net(dec("0")), "1"},
        {"gross of 3", gross_from_net(dec("3")), "4"},
        {"gross of -999: no step", gross_from_net(dec("-999")), "-998"},
    });
}

// A fractional net just above -999 puts the first midpoint below lo; the search must
// still end, on the next whole rouble.
TEST(TaxScale, GrossFromNetEndsWhenTheMidpointFallsBelowLo) {
    using tax::calc::gross_from_net;
    // All three nets have kopecks, and each answer is the first whole rouble above the net.
    expect_all({
        {"-998.9", gross_from_net(dec("-998.9")), "-998"},
        {"-998.5", gross_from_net(dec("-998.5")), "-998"},
        {"0.3", gross_from_net(dec("0.3")), "1"},
    });
}

// Money that fits 64-bit kopecks never overflows: each result is the exact figure.
TEST(TaxScale, LargestKopeckAmountsStayExact) {
    using namespace tax::calc;
    // Top and bottom are the same amount with opposite signs, so their difference, 184 467 440 737
    // 095 516.14, no longer fits 64-bit kopecks and the arithmetic needs a wider range.
    const Decimal top = dec(testing::kLargestKopecks);
    const Decimal bottom = dec(testing::kSmallestKopecks);
    expect_all({
        {"T(top)", scale_tax(top, NDFL_SCALE), "20291418479482507"},
        {"T(bottom)", scale_tax(bottom, NDFL_SCALE), "0"},
        {"Ti(top)", scale_tax(top, NDFL_INVEST_SCALE), "13835058055234164"},
        {"top on top of top", invest_tax_on_top(top, top), "13835058055282163"},
        {"bottom on top of bottom", invest_tax_on_top(bottom, bottom), "0"},
        {"top over bottom", excess_over(top, bottom), "184467440737095516.14"},
        {"bottom over top", excess_over(bottom, top), "0"},
        {"top off top", marginal_tax(top, top), "20291418479482507"},
        {"bottom off top", marginal_tax(top, bottom), "0"},
        {"gross of top", gross_from_net(top), "118248359444807383"},
        {"gross of bottom", gross_from_net(bottom), "-184467440737094516.14"},
    });

    const auto iis = iis_refund(testing::iso_day("2024-01-01"), top, top);
    EXPECT_EQ(iis.gross.to_string(), "118248359444807383");
    // The refund is held by the cap on contributions: 400 000 at the top rate of 22 % is 88 000.
    EXPECT_EQ(iis.refund.to_string(), "88000");
    EXPECT_EQ(iis.refund_more.to_string(), "0");
    EXPECT_EQ(iis.left.to_string(), "0");
    const auto negative = iis_refund(testing::iso_day("2024-01-01"), bottom, bottom);
    EXPECT_EQ(negative.refund.to_string(), "0");
    // A negative contribution widens what is left under the cap: 400 000 plus the amount itself.
    EXPECT_EQ(negative.left.to_string(), "92233720368947758.07");

    // Seen from 10 March, February is the sample and ten months remain, so the year's gross is
    // that of both receipts plus ten times the monthly one.
    const tax::SalaryReceipt receipts[] = {{testing::iso_day("2025-01-10"), top},
                                           {testing::iso_day("2025-02-10"), top}};
    const auto forecast = tax::forecast::salary_forecast(receipts, testing::iso_day("2025-03-10"));
    ASSERT_TRUE(forecast);
    EXPECT_EQ(forecast->monthly_net.to_string(), testing::kLargestKopecks);
    // The monthly gross is the net divided by 0.78, the share left at 22 %, with no lower brackets
    // taken into account, so it is larger than the "gross of top" above.
    EXPECT_EQ(forecast->monthly_gross.to_string(), "118248359446856100");
    EXPECT_EQ(forecast->rate, 22);
    EXPECT_EQ(forecast->year_end_gross.to_string(), "1418980313360224483");
}

}  // namespace
}  // namespace korvelin
