#pragma once
// Writes that decide from what is stored must hold the write lock from their first
// read, or two connections could both decide on the same stale state. Writes that only
// need all-or-nothing take a transaction of their own.
#include <utility>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store {

// Runs `write` (returning a Result) in a transaction of its own, begun as `behavior`
// says and committed only when `write` succeeds; otherwise rolled back, so nothing of
// the call stays.
template <class Write>
auto in_own_transaction(Connection& db, TxBehavior behavior, Write&& write) -> decltype(write()) {
    KRV_TRY(Transaction tx, Transaction::begin(db, behavior));
    auto result = write();
    if (!result) return result;  // the guard rolls back
    KRV_CHECK(tx.commit());
    return result;
}

// Runs `write` (returning a Result) under the write lock. Inside a caller's open
// transaction it runs there: the caller began it with BEGIN IMMEDIATE (or has
// already written) and commits or rolls back itself. Otherwise it runs in a
// transaction of its own, begun IMMEDIATE and committed only when `write` succeeds.
template <class Write>
auto under_write_lock(Connection& db, Write&& write) -> decltype(write()) {
    if (db.in_transaction()) return write();
    return in_own_transaction(db, TxBehavior::immediate, std::forward<Write>(write));
}

}  // namespace korvelin::store
