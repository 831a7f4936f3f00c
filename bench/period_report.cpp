// The period report on the large seeded world: one month (as analytics and the
// overview ask for it) and the whole history, on a book loaded once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ledger/book.hpp"
#include "ledger/report.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

// Times building the period report over two date ranges against one shared world. The first call
// to `world()` builds a database in a temporary directory, opens it, and loads the registry and
// then the book. Both benchmarks pick their range from the book's operations and pass it to `run`,
// which builds the report once per iteration and publishes the counters. Members are destroyed in
// reverse order, so the book and connection go before the directory beneath them.
struct World {
    std::unique_ptr<testing::TempDir> dir;
    store::Connection db;
    ledger::Book book;
};

World& world() {
    // Initialised on the first call only. Both benchmarks call `world()` before their timed loop,
    // so loading never counts in a figure. A failed step aborts, as there is nothing to measure
    // without a book.
    static const std::unique_ptr<World> w = [] {
        auto dir = std::make_unique<testing::TempDir>();
        testing::build_world(dir->path(), testing::kLargeWorld);
        auto db = store::schema::open(dir->path() / "data" / "korvelin.db");
        if (!db) std::abort();
        auto reg = store::registry::load(*db);
        if (!reg) std::abort();
        auto book = ledger::book::load(*db, *reg);
        if (!book) std::abort();
        return std::unique_ptr<World>(new World{std::move(dir), std::move(*db), std::move(*book)});
    }();
    return *w;
}

void run(benchmark::State& state, Day start, Day end) {
    World& w = world();
    for (auto _ : state) {
        auto report = ledger::report::build(w.db, w.book, start, end);
        if (!report) {
            state.SkipWithError(report.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(report->currencies.data());
        state.counters["operations"] = static_cast<double>(report->ops.size());
    }
    state.counters["book"] = static_cast<double>(w.book.ops.size());
}

// The last whole month of the world.
void BM_ReportOneMonth(benchmark::State& state) {
    const Day last = world().book.ops.back().date;
    const Day month_start = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    // With a last operation on 15 March 2024, `month_start` is 1 March and `start` 1 February, so
    // the report ends with February.
    const Day start = day::add_months_clamped(month_start, -1);
    run(state, start, day::month_end(start));
}
BENCHMARK(BM_ReportOneMonth)->Unit(benchmark::kMillisecond);

void BM_ReportWholeHistory(benchmark::State& state) {
    const auto& ops = world().book.ops;
    // Scans every operation, so the range does not depend on their order. The book must hold at
    // least one, or both iterators would be the end.
    const auto [first, last] = std::minmax_element(ops.begin(), ops.end(), [](const auto& a, const auto& b) {
        return a.date < b.date;
    });
    run(state, first->date, last->date);
}
BENCHMARK(BM_ReportWholeHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
