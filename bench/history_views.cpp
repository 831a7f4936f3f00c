// The views that look at the whole history of the large seeded world (the book loaded
// once): analytics for "all time" (the period report of every operation, the monthly
// and category sums, the capital series) and completeness (the same report, the
// unpaired transfers grouped, the statement coverage).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/large_world.hpp"
#include "view/analytics.hpp"
#include "view/completeness.hpp"

namespace korvelin {
namespace {

testing::OpenWorld& world() {
    static testing::OpenWorld w = testing::open_large_world();
    return w;
}

Day last_day(const ledger::Book& book) {
    Day last = book.ops.front().date;
    for (const auto& op : book.ops) last = std::max(last, op.date);
    return last;
}

void BM_AnalyticsWholeWorld(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const Day end = last_day(w.book);
    std::size_t months = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto a = view::analytics::build(w.db, w.book, day::from_ymd(2000, 1, 1), end, view::Display::plain);
        if (!a) {
            state.SkipWithError(a.error().c_str());
            return;
        }
        months = a->months.size();
        rows = a->spending.size() + a->income.size();
        benchmark::DoNotOptimize(a->months.data());
    }
    state.counters["operations"] = static_cast<double>(w.book.ops.size());
    state.counters["months"] = static_cast<double>(months);
    state.counters["category_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_AnalyticsWholeWorld)->Unit(benchmark::kMillisecond);

// One year, the screen's usual range.
void BM_AnalyticsLastYear(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const Day end = last_day(w.book);
    for (auto _ : state) {
        auto a = view::analytics::build(w.db, w.book, day::add_days(end, -364), end, view::Display::plain);
        if (!a) {
            state.SkipWithError(a.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(a->months.data());
    }
}
BENCHMARK(BM_AnalyticsLastYear)->Unit(benchmark::kMillisecond);

void BM_CompletenessWholeWorld(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const Day today = day::add_days(last_day(w.book), 1);
    std::uint64_t transfers = 0;
    std::size_t groups = 0;
    std::size_t gaps = 0;
    for (auto _ : state) {
        auto c = view::completeness::build(w.db, w.book, today, view::Display::plain);
        if (!c) {
            state.SkipWithError(c.error().c_str());
            return;
        }
        transfers = c->count;
        groups = c->groups.size();
        gaps = c->gaps.size();
        benchmark::DoNotOptimize(c->groups.data());
    }
    state.counters["unpaired"] = static_cast<double>(transfers);
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["gaps"] = static_cast<double>(gaps);
}
BENCHMARK(BM_CompletenessWholeWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
