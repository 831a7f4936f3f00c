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

Decimal rub(std::int64_t kopecks) { return Decimal::from_kopecks(kopecks); }

// Two operations, +100.00 and −30.00, with the balance column `first`, `first` − 30.00.
statement::Statement two_operations() {
    statement::Statement st;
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
    if (opening) printed.opening = rub(*opening);
    printed.closing = rub(closing);
    printed.picked = true;
    return printed;
}

BalanceColumn column_from(std::int64_t first) { return {{rub(first), rub(first - 3000)}, {2, 3}}; }

TEST(Ladder, EveryCheckTheFileAllowsMustAgreeWithTheOthers) {
    struct Case {
        const char* what;
        Printed printed;
        std::int64_t column_first;
        std::optional<std::string> refusal;  // none: stored
        statement::Level level;
    };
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
        statement::Statement st = two_operations();
        const Status climbed = climb(st, c.printed, column_from(c.column_first), {});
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

}  // namespace
}  // namespace korvelin::bankfiles
