#pragma once
// The reconciliation ladder of a bank file's statement: every check the file allows is
// run, all must pass, and the statement keeps the highest level reached with the
// opening and closing that level gives. A failed check refuses the file with
// «не сходится» and both figures.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"

namespace korvelin::bankfiles {

// An opening and closing the user typed.
struct TypedBalances {
    Decimal opening;
    Decimal closing;
};

// What a read file brings beside its rows: balances typed with it, and whether a file
// whose totals picked by its profile fail may be stored unchecked.
struct ImportChoices {
    std::optional<TypedBalances> balances;
    bool accept_unchecked = false;
};

// What one statement's file prints to check its rows against.
struct Printed {
    std::optional<Decimal> opening;
    std::optional<Decimal> closing;
    std::optional<Decimal> income;    // positive
    std::optional<Decimal> spending;  // positive
    // The figures come from cells a profile picked (accept_unchecked may pass them over),
    // not from the format's own fields (1C).
    bool picked = false;
};

// A balance column: the balance printed on each operation of the statement, in the
// statement's order, and the file's row of each (1-based, for messages).
struct BalanceColumn {
    std::vector<Decimal> balances;
    std::vector<std::size_t> rows;
};

// Runs the checks over `statement` (its operations in the file's order) and sets its
// level, opening, closing and note. The refusal holds «не сходится». With `order`, the
// operations' places in the file's order as they were put in, when the balance column
// put them in another (else it is left empty).
Status climb(statement::Statement& statement, const Printed& printed, const std::optional<BalanceColumn>& column,
             const ImportChoices& choices, std::vector<std::size_t>* order = nullptr);

}  // namespace korvelin::bankfiles
