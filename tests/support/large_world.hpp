#pragma once
// The large seeded world opened with its book loaded, for the benchmarks. A failure
// aborts: a benchmark without its world has nothing to measure.
#include "ledger/book.hpp"
#include "store/sqlite.hpp"

namespace korvelin::testing {

struct OpenWorld {
    store::Connection db;
    ledger::Book book;
};

OpenWorld open_large_world();
// The large world stretched to `months` of history.
OpenWorld open_large_world(int months);

}  // namespace korvelin::testing
