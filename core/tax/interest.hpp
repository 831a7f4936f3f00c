#pragma once
// The deposit and account interest of a year as the statements show it, in roubles:
// per account, Russian (taxed above the tax-free amount) and foreign, with the tax of
// the Russian part and a note for the interface.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "ledger/book.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::tax {

// Money in roubles. `exempt`, `taxable` and `tax` are there together, exactly when the
// year's tax-free amount is known.
struct InterestIncome {
    // (account name, interest), one entry a name, in order of first appearance.
    std::vector<std::pair<std::string, Decimal>> by_account;
    std::string note;
    Decimal russian;  // with the caller's extra
    Decimal foreign;  // credited by the foreign bank
    std::optional<Decimal> exempt;
    std::optional<Decimal> taxable;
    std::optional<Decimal> tax;  // whole roubles
    std::int32_t year = 0;
    bool exempt_final = false;
};

}  // namespace korvelin::tax

namespace korvelin::tax::year {

// `extra_russian` is Russian interest no statement shows.
Result<InterestIncome> interest(store::Connection& db, const ledger::Book& book, std::int32_t year,
                                const Decimal& extra_russian, Day today);
// The same over `year_ops`: the operations booked in the year, already classified
// (year::classified of 1 January to 31 December).
Result<InterestIncome> interest_of(store::Connection& db, const ledger::Book& book,
                                   std::span<const ledger::LedgerOp> year_ops, std::int32_t year,
                                   const Decimal& extra_russian, Day today);

}  // namespace korvelin::tax::year
