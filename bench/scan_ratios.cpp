// The book and the reading views against a bare scan of the operation table, on the
// large seeded world stretched to 12, 60 and 120 months (about 10,000, 50,000 and
// 100,000 operations). Each figure is the median processor time of its iterations; the
// scan it is divided by is the median of scans of the same file, one just before each
// iteration, so the ratio (`x_scan`) holds on a busy machine where the times do not.
// The views run on a cached book, as a reading command finds it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "base/memory.hpp"
#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/sqlite.hpp"
#include "support/large_world.hpp"
#include "timing.hpp"
#include "view/analytics.hpp"
#include "view/completeness.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

constexpr int kScans = 3;  // untimed, to warm the file's pages

using bench::median;
using bench::check;
using bench::ms_of;

testing::OpenWorld& world(int months) {
    static std::map<int, testing::OpenWorld> worlds;
    auto found = worlds.find(months);
    if (found == worlds.end()) found = worlds.emplace(months, testing::open_large_world(months)).first;
    return found->second;
}

// Times `run` once per iteration (after one untimed call), each time just after a scan
// of the same file, so that both meet the same load of the machine; reports the medians
// and their ratio.
void measure(benchmark::State& state, const std::function<void(testing::OpenWorld&)>& run) {
    memory::tune_allocator();
    testing::OpenWorld& w = world(static_cast<int>(state.range(0)));
    auto scan = [&] { benchmark::DoNotOptimize(testing::scan_operations(w.db)); };
    for (int i = 0; i < kScans; ++i) scan();
    run(w);
    std::vector<double> scans;
    std::vector<double> times;
    for (auto _ : state) {
        scans.push_back(ms_of(scan));
        times.push_back(ms_of([&] { run(w); }));
    }
    const double scan_ms = median(scans);
    const double ms = median(times);
    state.counters["ops"] = static_cast<double>(w.book.ops.size());
    state.counters["scan_ms"] = scan_ms;
    state.counters["median_ms"] = ms;
    state.counters["x_scan"] = ms / scan_ms;
}

// The last whole month of the world, and the day after its last operation as today.
struct Days {
    Day month_start;
    Day month_end;
    Day today;
};

Days days_of(const ledger::Book& book) {
    Day last = book.ops.back().date;
    for (const auto& op : book.ops) last = std::max(last, op.date);
    const Day this_month = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    const Day start = day::add_months_clamped(this_month, -1);
    return Days{start, day::month_end(start), day::add_days(last, 1)};
}

// A cache fill: the directory, then the book.
void BM_BookLoad(benchmark::State& state) {
    measure(state, [&](testing::OpenWorld& w) {
        auto registry = store::registry::load(w.db);
        check(state, registry);
        auto book = ledger::book::load(w.db, *registry);
        check(state, book);
    });
}

void BM_OverviewOneMonth(benchmark::State& state) {
    measure(state, [&](testing::OpenWorld& w) {
        const Days d = days_of(w.book);
        check(state, view::overview::build(w.db, w.book, d.today, d.month_start, d.month_end));
    });
}

void BM_AnalyticsOneMonth(benchmark::State& state) {
    measure(state, [&](testing::OpenWorld& w) {
        const Days d = days_of(w.book);
        check(state, view::analytics::build(w.db, w.book, d.month_start, d.month_end, view::Display::plain));
    });
}

void BM_AnalyticsTwelveMonths(benchmark::State& state) {
    measure(state, [&](testing::OpenWorld& w) {
        const Days d = days_of(w.book);
        const Day start = day::add_months_clamped(d.month_start, -11);
        check(state, view::analytics::build(w.db, w.book, start, d.month_end, view::Display::plain));
    });
}

void BM_Completeness(benchmark::State& state) {
    measure(state, [&](testing::OpenWorld& w) {
        check(state, view::completeness::build(w.db, w.book, days_of(w.book).today, view::Display::plain));
    });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("months")->Arg(12)->Arg(60)->Arg(120)->Iterations(15)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BookLoad)->Apply(sizes);
BENCHMARK(BM_OverviewOneMonth)->Apply(sizes);
BENCHMARK(BM_AnalyticsOneMonth)->Apply(sizes);
BENCHMARK(BM_AnalyticsTwelveMonths)->Apply(sizes);
BENCHMARK(BM_Completeness)->Apply(sizes);

}  // namespace
}  // namespace korvelin
