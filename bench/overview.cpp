// The overview of one month on the large seeded world, on a book loaded once: the
// account list with its balances, the period report, and the report over the whole
// history that counts own transfers without a second side.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/large_world.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

testing::OpenWorld& world() {
    static testing::OpenWorld w = testing::open_large_world();
    return w;
}

// The last whole month of the world, seen the day after its last operation.
void BM_OverviewOneMonth(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const Day last = w.book.ops.back().date;
    const Day month_start = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    const Day start = day::add_months_clamped(month_start, -1);
    const Day today = day::add_days(last, 1);
    for (auto _ : state) {
        auto overview = view::overview::build(w.db, w.book, today, start, day::month_end(start));
        if (!overview) {
            state.SkipWithError(overview.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(overview->accounts.data());
        state.counters["accounts"] = static_cast<double>(overview->accounts.size());
        state.counters["warnings"] = static_cast<double>(overview->warnings.size());
    }
    state.counters["book"] = static_cast<double>(w.book.ops.size());
}
BENCHMARK(BM_OverviewOneMonth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
