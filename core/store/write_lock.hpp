#pragma once
// Writes that decide from what is stored must hold the write lock from their first
// read, or two connections could both decide on the same stale state.
#include <utility>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store {

// Runs `write` (returning a Result) under the write lock. Inside a caller's open
// transaction it runs there: the caller began it with BEGIN IMMEDIATE (or has
// already written) and commits or rolls back itself. Otherwise it runs in a
// transaction of its own, begun IMMEDIATE and committed only when `write` succeeds.
template <class Write>
auto under_write_lock(Connection& db, Write&& write) -> decltype(write()) {
    if (db.in_transaction()) return write();
    KRV_TRY(Transaction tx, Transaction::begin(db, TxBehavior::immediate));
    auto result = write();
    if (!result) return result;  // the guard rolls back
    KRV_CHECK(tx.commit());
    return result;
}

}  // namespace korvelin::store
