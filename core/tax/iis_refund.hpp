#pragma once
// What the contribution deduction of one individual investment account returns for a
// year, and the minimum term of accounts opened since 2024.
#include <cstdint>
#include <optional>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::tax {

// Money in whole roubles, except the two arguments carried back unchanged.
struct IisRefund {
    std::optional<std::int64_t> term;  // years; none for accounts opened before 2024
    Day opened;
    Decimal contributed;  // not capped
    Decimal left;         // what the yearly cap still takes
    Decimal refund;
    Decimal refund_more;  // what filling the cap would add
    Decimal gross;        // restored from the net income
    std::optional<Day> exempt_from;  // the day the term ends
};

}  // namespace korvelin::tax

namespace korvelin::tax::calc {

// `net_income` is the year's income as received on the accounts.
IisRefund iis_refund(Day opened, const Decimal& contributed, const Decimal& net_income);

}  // namespace korvelin::tax::calc
