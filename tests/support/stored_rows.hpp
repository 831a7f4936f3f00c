#pragma once
// Statement and operation rows written as they lie in the database, for tests that
// need shapes the statement writer never makes on its own: nested statements, given
// opening and closing balances, operations booked on another day, bad stored days.
// Failures throw std::runtime_error with the program's own message.
#include <cstdint>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "store/sqlite.hpp"

namespace korvelin::testing {

struct StoredStatement {
    std::string account;
    std::string contract;
    Day from;
    Day to;
    std::optional<std::int64_t> opening = std::nullopt;  // kopecks
    std::optional<std::int64_t> closing = std::nullopt;
    std::string currency = "RUB";
};

struct StoredOp {
    Day date;
    std::int64_t kopecks = 0;
    std::optional<Day> book_date = std::nullopt;  // the day of `date` when none
    std::optional<std::string> kind = std::nullopt;
};

// Returns the statement's id.
std::int64_t store_statement(store::Connection& db, const StoredStatement& s);
// The operation belongs to the statement's account, contract and currency.
void store_operation(store::Connection& db, std::int64_t statement_id, const StoredOp& op);

}  // namespace korvelin::testing
