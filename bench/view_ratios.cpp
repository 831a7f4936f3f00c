// The distribution against the one-month overview and the whole-history operations feed
// against a bare scan, on the large seeded world stretched to 12, 60 and 120 months
// (about 10,000, 50,000 and 100,000 operations), and the distribution on the world
// paid almost every day (131 payouts in its last 190 days). Each iteration times the
// subject and its yardstick one right after the other in processor time; `x` is the
// median of those pairs' ratios, so it holds on a busy machine where the times do not.
// The views run on a cached book, as a reading command finds it; the last figure is
// the first reading's one-time work on a fresh book.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/memory.hpp"
#include "budget/distribution.hpp"
#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "ledger/prepare.hpp"
#include "records/ops_query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/budget_world.hpp"
#include "support/large_world.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "timing.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

using testing::must;

using bench::check;
using bench::ms_of;

enum class Kind { plain, budget, daily_payouts };

struct World {
    testing::TempDir dir;
    std::unique_ptr<testing::OpenWorld> open;
};

// The stretched large world, copied and made into a budget world where asked.
testing::OpenWorld& world(int months, Kind kind) {
    static std::map<std::pair<int, Kind>, World> worlds;
    World& w = worlds[{months, kind}];
    if (!w.open) {
        const std::filesystem::path db_path = w.dir.path() / "korvelin.db";
        std::filesystem::copy_file(testing::large_world_db(months), db_path);
        if (kind == Kind::budget) testing::add_source_and_budget(db_path);
        if (kind == Kind::daily_payouts) testing::add_daily_payouts(db_path);
        store::Connection db = must(store::schema::open(db_path));
        const auto registry = must(store::registry::load(db));
        ledger::Book book = must(ledger::book::load(db, registry));
        w.open = std::make_unique<testing::OpenWorld>(testing::OpenWorld{std::move(db), std::move(book)});
    }
    return *w.open;
}

struct Days {
    Day first;
    Day last;
    Day month_start;
    Day month_end;
    Day today;
};

Days days_of(const ledger::Book& book) {
    Day first = book.ops.front().date;
    Day last = first;
    for (const auto& op : book.ops) {
        first = std::min(first, op.date);
        last = std::max(last, op.date);
    }
    const Day this_month = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    const Day start = day::add_months_clamped(this_month, -1);
    return Days{first, last, start, day::month_end(start), day::add_days(last, 1)};
}

// Both run once untimed (the book's memo is filled as a reading command finds it),
// then in pairs: the subject, then the yardstick.
void measure(benchmark::State& state, testing::OpenWorld& w, const std::function<void()>& subject,
             const std::function<void()>& yardstick) {
    memory::tune_allocator();
    subject();
    yardstick();
    bench::PairedRatios pairs;
    for (auto _ : state) {
        const double s = ms_of(subject);
        pairs.add(s, ms_of(yardstick));
    }
    state.counters["ops"] = static_cast<double>(w.book.ops.size());
    pairs.report(state);
}

void distribution_over_overview(benchmark::State& state, Kind kind) {
    testing::OpenWorld& w = world(static_cast<int>(state.range(0)), kind);
    const Days d = days_of(w.book);
    measure(
        state, w, [&] { check(state, budget::distribution(w.db, w.book, d.today)); },
        [&] { check(state, view::overview::build(w.db, w.book, d.today, d.month_start, d.month_end)); });
}

void BM_DistributionOverOverview(benchmark::State& state) { distribution_over_overview(state, Kind::budget); }
void BM_DailyPayoutsDistributionOverOverview(benchmark::State& state) {
    distribution_over_overview(state, Kind::daily_payouts);
}

void BM_WholeFeedOverScan(benchmark::State& state) {
    testing::OpenWorld& w = world(static_cast<int>(state.range(0)), Kind::plain);
    const Days d = days_of(w.book);
    records::OpsQuery q;
    q.start = notation::day_text(d.first);
    q.end = notation::day_text(d.last);
    measure(
        state, w, [&] { check(state, view::operations::build(w.db, w.book, q)); },
        [&] { benchmark::DoNotOptimize(testing::scan_operations(w.db)); });
}

// The first reading on a book builds its classified history: against the whole book
// copied and classified as the views did it before sharing.
void BM_ClassifiedHistoryOverWholeCopy(benchmark::State& state) {
    testing::OpenWorld& w = world(static_cast<int>(state.range(0)), Kind::plain);
    memory::tune_allocator();
    bench::PairedRatios pairs;
    for (auto _ : state) {
        const ledger::Book fresh = w.book;  // a copy starts with an empty memo
        const double s = ms_of([&] { benchmark::DoNotOptimize(ledger::classified::history(fresh).get()); });
        const double y = ms_of([&] {
            std::vector<ledger::LedgerOp> ops = w.book.ops;
            ledger::prepare(w.book, ops, w.book.categories);
            benchmark::DoNotOptimize(ops.data());
        });
        pairs.add(s, y);
    }
    state.counters["ops"] = static_cast<double>(w.book.ops.size());
    pairs.report(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("months")->Arg(12)->Arg(60)->Arg(120)->Iterations(11)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DistributionOverOverview)->Apply(sizes);
BENCHMARK(BM_DailyPayoutsDistributionOverOverview)->ArgName("months")->Arg(60)->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFeedOverScan)->Apply(sizes);
BENCHMARK(BM_ClassifiedHistoryOverWholeCopy)->Apply(sizes);

}  // namespace
}  // namespace korvelin
