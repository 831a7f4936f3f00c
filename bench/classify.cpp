// Classifying a copy of every operation of the large seeded world (the book loaded
// once), as a view of the whole history does: pairing of transfers and conversions
// included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "ledger/book.hpp"
#include "ledger/prepare.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

const ledger::Book& world_book() {
    static const auto dir = std::make_unique<testing::TempDir>();
    static const ledger::Book book = [] {
        testing::build_world(dir->path(), testing::kLargeWorld);
        auto db = store::schema::open(dir->path() / "data" / "korvelin.db");
        if (!db) std::abort();
        auto reg = store::registry::load(*db);
        if (!reg) std::abort();
        auto loaded = ledger::book::load(*db, *reg);
        if (!loaded) std::abort();
        return std::move(loaded).value();
    }();
    return book;
}

void BM_PrepareWholeWorld(benchmark::State& state) {
    const ledger::Book& book = world_book();
    for (auto _ : state) {
        std::vector<ledger::LedgerOp> ops = book.ops;
        ledger::prepare(book, ops, book.categories);
        benchmark::DoNotOptimize(ops.data());
    }
    std::int64_t paired = 0;
    std::vector<ledger::LedgerOp> ops = book.ops;
    ledger::prepare(book, ops, book.categories);
    for (const auto& op : ops) paired += op.pair ? 1 : 0;
    state.counters["operations"] = static_cast<double>(book.ops.size());
    state.counters["paired"] = static_cast<double>(paired);
}
BENCHMARK(BM_PrepareWholeWorld)->Unit(benchmark::kMillisecond);

// The same without category rules, to tell rule matching from the rest.
void BM_PrepareWholeWorldNoRules(benchmark::State& state) {
    const ledger::Book& book = world_book();
    category::Categories categories = book.categories;
    categories.rules.clear();
    for (auto _ : state) {
        std::vector<ledger::LedgerOp> ops = book.ops;
        ledger::prepare(book, ops, categories);
        benchmark::DoNotOptimize(ops.data());
    }
}
BENCHMARK(BM_PrepareWholeWorldNoRules)->Unit(benchmark::kMillisecond);

// The copy alone, to tell it from the classification.
void BM_CopyWholeWorld(benchmark::State& state) {
    const ledger::Book& book = world_book();
    for (auto _ : state) {
        std::vector<ledger::LedgerOp> ops = book.ops;
        benchmark::DoNotOptimize(ops.data());
    }
}
BENCHMARK(BM_CopyWholeWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
