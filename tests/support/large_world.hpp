#pragma once
// A seeded world opened with its book loaded, for the benchmarks and the view tests. A failure
// aborts: a benchmark without its world has nothing to measure.
#include <cstdint>

#include "ledger/book.hpp"
#include "store/sqlite.hpp"

namespace korvelin::testing {

struct OpenWorld {
    store::Connection db;
    ledger::Book book;
};

OpenWorld open_large_world();
// The bare scan the benchmarks measure against: SELECT * stepped over, no column read;
// the number of rows.
std::int64_t scan_operations(store::Connection& db);
// The large world stretched to `months` of history.
OpenWorld open_large_world(int months);
// The small world, which the browser tests show.
OpenWorld open_small_world();

}  // namespace korvelin::testing
