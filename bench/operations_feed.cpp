// The operations feed over the large seeded world: one month and all time, with and
// without a search text, as the operations command runs it on a cached book.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "records/ops_query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "view/operations.hpp"

namespace korvelin {
namespace {

// Times view::operations::build over one seeded world that all the benchmarks share. Whichever
// query() runs first builds the world through world(); as the query is an argument to run(), this
// happens before the timed loop. query() turns the book's own dates into a range, and run()
// repeats the build and reports the matches beside the book's size. Members are destroyed in
// reverse order, so the connection goes before the folder that holds its database.
struct World {
    testing::TempDir dir;
    std::optional<store::Connection> db;
    ledger::Book book;
};

World& world() {
    // A function-local static, so the costly build happens once even though the library may call a
    // benchmark function several times. A failed step aborts, since there would be nothing to
    // measure.
    static const std::unique_ptr<World> w = [] {
        auto made = std::make_unique<World>();
        testing::build_world(made->dir.path(), testing::kLargeWorld);
        auto db = store::schema::open(made->dir.path() / "data" / "korvelin.db");
        if (!db) std::abort();
        made->db.emplace(std::move(db).value());
        auto reg = store::registry::load(*made->db);
        if (!reg) std::abort();
        auto book = ledger::book::load(*made->db, *reg);
        if (!book) std::abort();
        made->book = std::move(book).value();
        return made;
    }();
    return *w;
}

// The last month of the book, or all of it.
records::OpsQuery query(bool all_time, std::optional<std::string> text) {
    const ledger::Book& book = world().book;
    // front() needs a book with at least one operation. The scan for both ends does not rely on
    // the operations being in date order.
    Day first = book.ops.front().date;
    Day last = book.ops.front().date;
    for (const auto& op : book.ops) {
        first = std::min(first, op.date);
        last = std::max(last, op.date);
    }
    records::OpsQuery q;
    // The month is a fixed 30 days back, not a calendar one: a last day of 31 March gives 1 March.
    // The start may fall before the first operation in a short book.
    q.start = notation::day_text(all_time ? first : day::add_days(last, -30));
    q.end = notation::day_text(last);
    q.text = std::move(text);
    return q;
}

void run(benchmark::State& state, const records::OpsQuery& q) {
    World& w = world();
    for (auto _ : state) {
        auto page = view::operations::build(*w.db, w.book, q);
        if (!page) {
            // After an error the loop must be left at once, as the page holds no value to read.
            state.SkipWithError(page.error().c_str());
            break;
        }
        state.counters["matched"] = static_cast<double>(page->total);
        benchmark::DoNotOptimize(page->items.data());
    }
    state.counters["operations"] = static_cast<double>(w.book.ops.size());
}

void BM_FeedMonth(benchmark::State& state) { run(state, query(false, std::nullopt)); }
void BM_FeedMonthSearch(benchmark::State& state) { run(state, query(false, "пятерочка")); }
void BM_FeedAllTime(benchmark::State& state) { run(state, query(true, std::nullopt)); }
void BM_FeedAllTimeSearch(benchmark::State& state) { run(state, query(true, "пятерочка")); }
void BM_FeedAllTimeAmount(benchmark::State& state) { run(state, query(true, "1 500")); }

BENCHMARK(BM_FeedMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedMonthSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedAllTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedAllTimeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedAllTimeAmount)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
