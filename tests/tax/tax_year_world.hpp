#pragma once
// A ledger with the broker tables beside it, for the tax year's tests.
#include <fmt/format.h>

#include <string>
#include <string_view>

#include "support/test_ledger.hpp"

namespace korvelin::testing {

// Broker rows written as the broker sync stores them.
inline void broker_account(TestLedger& ledger, std::string_view id, std::string_view kind) {
    ledger.sql(::fmt::format("INSERT INTO invest_account(id, name, kind) VALUES ('{}', 'Счёт {}', '{}')", id, id, kind));
}

inline void broker_op(TestLedger& ledger, std::string_view id, std::string_view account, std::string_view day,
                      std::string_view kind, std::string_view payment, std::string_view state = "EXECUTED",
                      std::string_view currency = "RUB") {
    ledger.sql(::fmt::format(
        "INSERT INTO invest_operation(id, account, time, day, kind, state, payment, currency) "
        "VALUES ('{}', '{}', '{}T07:00:00Z', '{}', '{}', '{}', '{}', '{}')",
        id, account, day, day, kind, state, payment, currency));
}

}  // namespace korvelin::testing
