#pragma once
// The money-weighted yearly return of dated amounts, shared by the account results,
// the hold figures and the bond yields.
#include <optional>
#include <vector>

#include "base/day.hpp"

namespace korvelin::invest {

// The investor's sign: money put in is negative, money got back or still held positive.
struct CashFlow {
    Day day{};
    double amount = 0.0;

    friend bool operator==(const CashFlow&, const CashFlow&) = default;
};

// The yearly rate (0.12 for 12 %) at which the amounts are worth zero together, found
// by bisection between -0.99 and 10; none without both a negative and a positive
// amount, or when the range holds no root.
std::optional<double> xirr(const std::vector<CashFlow>& flows);

}  // namespace korvelin::invest
