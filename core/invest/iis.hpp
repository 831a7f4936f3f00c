#pragma once
// An individual investment account carried to the end of its minimum term: going on as
// so far, or filling the yearly cap every year, and what closing it now would cost.
// Pure; nothing fails.
#include <optional>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::invest::iis {

using Deposit = std::pair<Day, Decimal>;
using YearRefund = std::pair<int, Decimal>;  // the tax returned for a year's contributions

struct Outcome {
    Decimal contributed;
    Decimal refunds;
    Decimal value_end;
    Decimal income;                     // value_end - contributed
    std::optional<double> xirr_with;    // percent a year, the refunds counted
    std::optional<double> xirr_without;
};

struct Term {
    std::optional<double> rate;  // percent a year
    Outcome as_is;
    Outcome full;  // the cap filled every year
    Decimal early_cost;
    Day end{};
};

struct TermInput {
    std::optional<double> rate;  // percent a year the value grows by; none keeps it
    std::vector<Deposit> deposits;
    std::vector<YearRefund> refunds;
    Decimal value_now;
    Decimal full_refund;  // what a whole cap returns this year
    Day end{};
};

// `amount` dated `from` grown to `end`, whole roubles half to even.
Decimal grown(const Decimal& amount, Day from, Day end, std::optional<double> rate);
Outcome outcome(const std::vector<Deposit>& deposits, const std::vector<YearRefund>& refunds, const Decimal& value_end,
                Day end);
Term project_term(const TermInput& input, Day today);

}  // namespace korvelin::invest::iis
