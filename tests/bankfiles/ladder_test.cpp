// The ladder runs every check a file allows and refuses it when any two figures of the
// file disagree, however high a level another check reached.
#include "bankfiles/ladder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvelin::bankfiles {
namespace {

using namespace std::chrono;

// Amounts here are whole kopecks: 107000 is 1070.00.
Decimal rub(std::int64_t kopecks) { return Decimal::from_kopecks(kopecks); }

// Two operations, +100.00 and −30.00, with the balance column `first`, `first` − 30.00.
statement::Statement two_operations() {
    statement::Statement st;
    // One operation a day, oldest first, adding 70.00 in all.
    for (const auto& [day, kopecks] : {std::pair{1u, 10000}, std::pair{2u, -3000}}) {
        statement::ParsedOperation op;
        op.date = 2025y / April / day;
        op.amount = rub(kopecks);
        op.description = "операция";
        st.operations.push_back(op);
    }
    return st;
}

// Figures a profile picked from the file.
Printed picked(std::optional<std::int64_t> opening, std::int64_t closing) {
    Printed printed;
    // Without an opening the closing has no starting point of its own, so the operations' sum
    // cannot be checked from printed figures alone.
    if (opening) printed.opening = rub(*opening);
    printed.closing = rub(closing);
    printed.picked = true;
    return printed;
}

// The second list holds the file's row numbers, which a refusal quotes. For 110000 the balances
// are 1100.00 and 1070.00, so the account opened at 1000.00, before the first +100.00.
BalanceColumn column_from(std::int64_t first) { return {{rub(first), rub(first - 3000)}, {2, 3}}; }

TEST(Ladder, EveryCheckTheFileAllowsMustAgreeWithTheOthers) {
    struct Case {
        const char* what;
        Printed printed;
        std::int64_t column_first;
        std::optional<std::string> refusal;  // none: stored
        statement::Level level;
    };
    // In the last case each source holds by itself: 1000.00 + 70.00 = 1070.00 as printed, and the
    // column's 1200.00 − 30.00 = 1170.00. They disagree only with each other, by 100.00, so a
    // ladder that stopped at the first check met would store the file.
    const Case cases[] = {
        {"the column alone", Printed{}, 110000, std::nullopt, statement::Level::balance},
        {"a printed closing the column ends on", picked(std::nullopt, 107000), 110000, std::nullopt,
         statement::Level::balance},
        {"a printed closing the column does not end on", picked(std::nullopt, 107100), 110000,
         "не сходится: остаток по строкам 1070.00, в файле 1071.00", statement::Level::none},
        {"printed totals the column meets", picked(100000, 107000), 110000,
         std::nullopt, statement::Level::printed},
        {"printed totals the column misses", picked(100000, 107000), 120000,
         "не сходится: остатки по строкам 1100.00 и 1170.00, в файле 1000.00 и 1070.00", statement::Level::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because climb writes the level and balances into it.
        statement::Statement st = two_operations();
        const Status climbed = climb(st, c.printed, column_from(c.column_first), {});
        // A refused case ends here, so the level written beside its refusal is not compared.
        if (c.refusal) {
            ASSERT_FALSE(climbed);
            EXPECT_EQ(climbed.error(), *c.refusal);
            continue;
        }
        ASSERT_TRUE(climbed) << climbed.error();
        EXPECT_EQ(st.level, c.level);
        EXPECT_EQ(st.closing, rub(107000));
    }
}

// A balance column is `balance` only where a link of its chain could have broken, and it
// tells "after each operation" from "before it" by rows of different amounts.
TEST(Ladder, ABalanceColumnCountsOnlyWhenItComparedALinkThatCouldBreak) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> amounts;
        std::vector<std::int64_t> balances;
        statement::Level level;
        std::optional<std::int64_t> opening;
        std::optional<std::int64_t> closing;
        std::optional<std::int64_t> printed_closing;
    };
    // Three rows of −100.00 with 900.00, 800.00 and 700.00 fit two stories: balances after each
    // row, from 1000.00 to 700.00, or before it, from 900.00 to 600.00, so neither end can be
    // claimed. With +100.00 and −30.00 one story survives: 1100.00 − 30.00 = 1070.00 for "after",
    // 1000.00 + 100.00 = 1100.00 for "before". A single row has no link, and a link over a zero
    // amount compares a balance with itself.
    const Case cases[] = {
        {"a deposit's one row of interest", {10000}, {110000}, statement::Level::none, std::nullopt, std::nullopt,
         std::nullopt},
        {"rows of equal amounts fit both meanings", {-10000, -10000, -10000}, {90000, 80000, 70000},
         statement::Level::none, std::nullopt, std::nullopt, std::nullopt},
        {"balances after each operation", {10000, -3000}, {110000, 107000}, statement::Level::balance, 100000,
         107000, std::nullopt},
        {"balances before each operation", {10000, -3000}, {100000, 110000}, statement::Level::balance, 100000,
         107000, std::nullopt},
        {"a zero amount among others", {10000, 0, -3000}, {110000, 110000, 107000}, statement::Level::balance, 100000,
         107000, std::nullopt},
        {"only zero amounts between its rows", {10000, 0}, {110000, 110000}, statement::Level::none, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statement::Statement st;
        BalanceColumn column;
        for (std::size_t i = 0; i < c.amounts.size(); ++i) {
            statement::ParsedOperation op;
            op.date = 2025y / April / static_cast<unsigned>(i + 1);
            op.amount = rub(c.amounts[i]);
            op.description = "операция";
            st.operations.push_back(op);
            column.balances.push_back(rub(c.balances[i]));
            // Data rows are numbered from 2, leaving row 1 for a header.
            column.rows.push_back(i + 2);
        }
        const Status climbed = climb(st, Printed{}, column, {});
        ASSERT_TRUE(climbed) << climbed.error();
        EXPECT_EQ(st.level, c.level);
        EXPECT_EQ(st.opening, c.opening ? std::optional<Decimal>(rub(*c.opening)) : std::nullopt);
        EXPECT_EQ(st.closing, c.closing ? std::optional<Decimal>(rub(*c.closing)) : std::nullopt);
        // Nothing was printed in these cases, so a closing worked out from the column must not
        // turn up as a printed one.
        EXPECT_EQ(st.printed_closing, c.printed_closing ? std::optional<Decimal>(rub(*c.printed_closing)) : std::nullopt);
    }
    // A column that does not follow its rows either way is refused.
    statement::Statement st = two_operations();
    // Neither meaning fits: after each row the second balance would be 1070.00, before each row
    // 1200.00, and the column has 900.00. The refusal quotes the first of the two.
    EXPECT_EQ(climb(st, Printed{}, BalanceColumn{{rub(110000), rub(90000)}, {2, 3}}, {}).error(),
              "не сходится: в строке 3 остаток 900.00, по операциям 1070.00");
}

}  // namespace
}  // namespace korvelin::bankfiles
