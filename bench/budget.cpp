// The pay periods and the distribution view of the large seeded world, its employer a
// distributing source paying on the 5th and the 20th, with a budget stored beside;
// each measured against the overview of the world's last whole month in the same run
// (the goal: at most twice its time).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "budget/distribution.hpp"
#include "budget/periods.hpp"
#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/budget_world.hpp"
#include "support/large_world.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

using testing::must;

testing::OpenWorld& world() {
    static testing::TempDir dir;
    static testing::OpenWorld w = [] {
        const std::filesystem::path db_path = dir.path() / "korvelin.db";
        std::filesystem::copy_file(testing::large_world_db(), db_path);
        testing::add_source_and_budget(db_path);
        store::Connection db = must(store::schema::open(db_path));
        const auto registry = must(store::registry::load(db));
        ledger::Book book = must(ledger::book::load(db, registry));
        return testing::OpenWorld{std::move(db), std::move(book)};
    }();
    return w;
}

Day today() { return day::add_days(world().book.ops.back().date, 1); }

void BM_PayPeriods(benchmark::State& state) {
    testing::OpenWorld& w = world();
    for (auto _ : state) {
        auto periods = budget::pay_periods(w.db, w.book, today());
        if (!periods) {
            state.SkipWithError(periods.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(periods->data());
        state.counters["periods"] = static_cast<double>(periods->size());
    }
    state.counters["book"] = static_cast<double>(w.book.ops.size());
}
BENCHMARK(BM_PayPeriods)->Unit(benchmark::kMillisecond);

void BM_Distribution(benchmark::State& state) {
    testing::OpenWorld& w = world();
    for (auto _ : state) {
        auto view = budget::distribution(w.db, w.book, today());
        if (!view) {
            state.SkipWithError(view.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(view->payouts.data());
        state.counters["payouts"] = static_cast<double>(view->payouts.size());
    }
    state.counters["book"] = static_cast<double>(w.book.ops.size());
}
BENCHMARK(BM_Distribution)->Unit(benchmark::kMillisecond);

// The yardstick: the last whole month of the world, seen the day after its last operation.
void BM_OverviewOneMonth(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const Day last = w.book.ops.back().date;
    const Day month_start = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    const Day start = day::add_months_clamped(month_start, -1);
    for (auto _ : state) {
        auto overview = view::overview::build(w.db, w.book, today(), start, day::month_end(start));
        if (!overview) {
            state.SkipWithError(overview.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(overview->accounts.data());
    }
    state.counters["book"] = static_cast<double>(w.book.ops.size());
}
BENCHMARK(BM_OverviewOneMonth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
