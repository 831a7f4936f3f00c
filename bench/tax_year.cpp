// The tax year of the large seeded world's busiest year, measured against one
// classification of that year's operations in the same run (the goal: at most three
// times its time).
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "ledger/book.hpp"
#include "ledger/prepare.hpp"
#include "support/large_world.hpp"
#include "tax/year.hpp"

namespace korvelin {
namespace {

testing::OpenWorld& world() {
    static testing::OpenWorld w = testing::open_large_world();
    return w;
}

// The year with the most operations by book date.
int busiest_year() {
    std::map<int, int> counts;
    for (const ledger::LedgerOp& op : world().book.ops) ++counts[static_cast<int>(op.book_date.year())];
    int best = 0;
    int most = -1;
    for (const auto& [year, count] : counts) {
        if (count > most) {
            best = year;
            most = count;
        }
    }
    return best;
}

Day today() { return day::add_days(world().book.ops.back().date, 1); }

void BM_TaxYear(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const int year = busiest_year();
    for (auto _ : state) {
        auto t = tax::year::compute(w.db, w.book, year, today());
        if (!t) {
            state.SkipWithError(t.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(t->notes.data());
    }
    state.counters["year"] = year;
}
BENCHMARK(BM_TaxYear)->Unit(benchmark::kMillisecond);

// The yardstick: the same year's operations copied and classified once.
void BM_PrepareBusiestYear(benchmark::State& state) {
    testing::OpenWorld& w = world();
    const int year = busiest_year();
    std::vector<ledger::LedgerOp> year_ops;
    for (const ledger::LedgerOp& op : w.book.ops)
        if (static_cast<int>(op.book_date.year()) == year) year_ops.push_back(op);
    for (auto _ : state) {
        std::vector<ledger::LedgerOp> ops = year_ops;
        ledger::prepare(w.book, ops, w.book.categories);
        benchmark::DoNotOptimize(ops.data());
    }
    state.counters["operations"] = static_cast<double>(year_ops.size());
}
BENCHMARK(BM_PrepareBusiestYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
