// The order of own accounts without statements: the most money moved either way first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "view/total_key.hpp"

namespace korvelin {
namespace {

// Only the label and the two sums matter to the tests; the empty text and the 1 are fillers. The
// sums are strings, as in the record itself.
records::UntrackedAccount account(std::string label, std::string in_rub, std::string out_rub) {
    return {std::move(label), "", 1, std::move(in_rub), std::move(out_rub)};
}

TEST(ViewHelpersTotalKey, SumOfIncomingAndOutgoing) {
    // 100.50 + 0.25 = 100.75, or 10075 kopecks: the strings are added as decimals.
    EXPECT_EQ(view::overview::total_key(account("a", "100.50", "0.25")), Decimal::from_kopecks(10075));
    EXPECT_EQ(view::overview::total_key(account("a", "0.00", "0.00")), Decimal::from_int(0));
}

TEST(ViewHelpersTotalKey, LargerTotalFirstEqualTotalsKeepTheirOrder) {
    std::vector<records::UntrackedAccount> accounts = {
        account("Вклад А", "100.00", "50.00"), account("Вклад Б", "10.00", "0.00"),
        account("Вклад В", "0.00", "150.00"),  account("Вклад Г", "1000.00", "0.01"),
        account("Вклад Д", "150.00", "0.00"),
    };
    // Three accounts total 150 by different routes. The comparison must call them equal, and only
    // a stable sort then keeps them as А, В, Д.
    std::stable_sort(accounts.begin(), accounts.end(), view::overview::cmp_by_total);
    std::vector<std::string> order;
    for (const auto& a : accounts) order.push_back(a.label);
    EXPECT_EQ(order, (std::vector<std::string>{"Вклад Г", "Вклад А", "Вклад В", "Вклад Д", "Вклад Б"}));
}

}  // namespace
}  // namespace korvelin
