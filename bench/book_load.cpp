// Loading the book (with its registry, as a reading command does) of the large seeded world (50,000 operations, 15 accounts, 300
// aliases), beside a bare scan of the operation table on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/large_world.hpp"
#include "support/seeded_world.hpp"

namespace korvelin {
namespace {

store::Connection open_world() {
    auto db = store::schema::open(testing::large_world_db());
    if (!db) std::abort();
    return std::move(db).value();
}

void BM_BookLoad(benchmark::State& state) {
    store::Connection db = open_world();
    for (auto _ : state) {
        auto reg = store::registry::load(db);
        auto book = ledger::book::load(db, *reg);
        if (!book) state.SkipWithError(book.error().c_str());
        benchmark::DoNotOptimize(book->ops.data());
        state.counters["operations"] = static_cast<double>(book->ops.size());
    }
}
BENCHMARK(BM_BookLoad)->Unit(benchmark::kMillisecond);

// The book alone, on a registry loaded once.
void BM_BookLoadOnly(benchmark::State& state) {
    store::Connection db = open_world();
    auto reg = store::registry::load(db);
    for (auto _ : state) {
        auto book = ledger::book::load(db, *reg);
        if (!book) state.SkipWithError(book.error().c_str());
        benchmark::DoNotOptimize(book->ops.data());
    }
}
BENCHMARK(BM_BookLoadOnly)->Unit(benchmark::kMillisecond);

void BM_SelectAllOperations(benchmark::State& state) {
    store::Connection db = open_world();
    for (auto _ : state) benchmark::DoNotOptimize(testing::scan_operations(db));
}
BENCHMARK(BM_SelectAllOperations)->Unit(benchmark::kMillisecond);

// A copy of every operation, as views take them.
void BM_CopyOperations(benchmark::State& state) {
    store::Connection db = open_world();
    auto reg = store::registry::load(db);
    auto book = ledger::book::load(db, *reg);
    for (auto _ : state) {
        std::vector<ledger::LedgerOp> copy = book->ops;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyOperations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
